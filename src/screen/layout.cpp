#include "screen/layout.h"

#include <array>

namespace spectro {

Panel mark1Button;
Panel mark2Button;
Panel measButton;
Panel loadSpcButton;
Panel saveSpcButton;
Panel loadDatButton;
Panel saveDatButton;
Panel readoutButton;
Panel count1Field;
Panel count2Field;
Panel sumField;
Panel sensButton;
Panel messageLine;
Panel zoomField;
Panel mark1Field;
Panel mark2Field;
Panel exposField;

namespace {

struct PanelLayout {
  Panel* panel;
  const char* caption;
  std::int16_t centerX, centerY, halfWidth, halfHeight;
  Colour textColor, fillColor, activeColor;
};

// In creation order.
const std::array<PanelLayout, 17> kPanels = {{
    {&mark1Button, "F1 MARK1", 40, 338, 32, 5, RED, LIGHT_GREY, YELLOW},
    {&mark2Button, "F2 MARK2", 117, 338, 32, 5, RED, LIGHT_GREY, YELLOW},
    {&measButton, "F3 MEAS", 194, 338, 32, 5, RED, LIGHT_GREY, YELLOW},
    {&loadSpcButton, "F4 LOAD", 271, 338, 32, 5, RED, LIGHT_GREY, YELLOW},
    {&saveSpcButton, "F5 SAVE", 348, 338, 32, 5, RED, LIGHT_GREY, YELLOW},
    {&loadDatButton, "F6 LOADD", 425, 338, 32, 5, RED, LIGHT_GREY, YELLOW},
    {&saveDatButton, "F7 SAVED", 502, 338, 32, 5, RED, LIGHT_GREY, YELLOW},
    {&readoutButton, "F8 ReadD", 580, 338, 32, 5, RED, LIGHT_GREY, YELLOW},
    {&count1Field, " ", 64, 298, 50, 5, WHITE, DARK_GREY, YELLOW},
    {&count2Field, " ", 192, 298, 50, 5, WHITE, DARK_GREY, YELLOW},
    {&sumField, " ", 320, 298, 50, 5, WHITE, DARK_GREY, YELLOW},
    {&sensButton, "F9 Sens", 450, 298, 50, 5, RED, LIGHT_GREY, WHITE},
    {&messageLine, " ", 512, 318, 114, 5, YELLOW, GREEN, YELLOW},
    {&zoomField, " ", 576, 298, 50, 5, YELLOW, BLUE, YELLOW},
    {&mark1Field, " ", 64, 318, 50, 5, WHITE, DARK_GREY, YELLOW},
    {&mark2Field, " ", 192, 318, 50, 5, WHITE, DARK_GREY, YELLOW},
    {&exposField, " ", 320, 318, 50, 5, WHITE, DARK_GREY, YELLOW},
}};

constexpr std::string_view kTitle = "SPECTROMETER (Ver2)";

}  // namespace

void DrawScreenLayout() {
  FillBox(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, backgroundPattern, LIGHT_GREY);
  FillBox(240, 2, 400, 14, solidPattern, LIGHT_GREY);
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  DrawText(319, 9, kTitle, LIGHT_CYAN);
  for (const PanelLayout& p : kPanels) {
    CreatePanel(p.centerX, p.centerY, p.halfWidth, p.halfHeight, p.textColor, p.fillColor,
                p.activeColor, p.caption, *p.panel);
  }
  FillBox(58, 21, 579, 284, solidPattern, LIGHT_GREY);
  FillBox(PLOT_LEFT, PLOT_TOP, PLOT_RIGHT, PLOT_BOTTOM, solidPattern, BLUE);
}

void ZeroPanels() {
  for (const PanelLayout& p : kPanels)
    *p.panel = Panel{};
}

}  // namespace spectro
