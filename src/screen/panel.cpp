#include "screen/panel.h"

#include "console/beep.h"

namespace spectro {
namespace {

constexpr int kFrameMarginX = 4;
constexpr int kFrameMarginY = 2;
constexpr Colour kFrameColour = BROWN;
constexpr Colour kReleasedColour = LIGHT_GREY;
constexpr Colour kErrorFill = RED;
constexpr Colour kErrorText = WHITE;
constexpr std::string_view kErrorCaption = "  ";

void FillInnerBox(const Panel& panel, Colour colour) {
  FillBox(panel.centerX - panel.halfWidth, panel.centerY - panel.halfHeight,
          panel.centerX + panel.halfWidth, panel.centerY + panel.halfHeight, solidPattern, colour);
}

// The text anchor lies one pixel below the centre.
void DrawPanelText(const Panel& panel, std::string_view text, Colour colour) {
  DrawText(panel.centerX, panel.centerY + 1, text, colour);
}

}  // namespace

void CreatePanel(std::int16_t centerX, std::int16_t centerY, std::int16_t halfWidth,
                 std::int16_t halfHeight, Colour textColor, Colour fillColor, Colour activeColor,
                 ShortString caption, Panel& panel) {
  panel.centerX = centerX;
  panel.centerY = centerY;
  panel.halfWidth = halfWidth;
  panel.halfHeight = halfHeight;
  panel.textColor = textColor;
  panel.fillColor = fillColor;
  panel.activeColor = activeColor;
  panel.pressed = false;
  panel.caption = ShortString();
  FillBox(centerX - halfWidth - kFrameMarginX, centerY - halfHeight - kFrameMarginY,
          centerX + halfWidth + kFrameMarginX, centerY + halfHeight + kFrameMarginY, solidPattern,
          kFrameColour);
  ShowText(caption, panel);
}

void ShowText(ShortString text, Panel& panel) {
  if (text == panel.caption) return;
  panel.caption = text;
  FillInnerBox(panel, panel.fillColor);
  DrawPanelText(panel, panel.caption, panel.textColor);
}

void ShowError(ShortString text, Panel& panel) {
  panel.caption = kErrorCaption;
  FillInnerBox(panel, kErrorFill);
  DrawPanelText(panel, text, kErrorText);
  Beep();
}

void PressPanel(Panel& panel) {
  if (panel.pressed) return;
  panel.pressed = true;
  panel.fillColor = panel.activeColor;
  FillInnerBox(panel, panel.fillColor);
  DrawPanelText(panel, panel.caption, panel.textColor);
}

void ReleasePanel(Panel& panel) {
  if (!panel.pressed) return;
  panel.pressed = false;
  panel.fillColor = kReleasedColour;
  FillInnerBox(panel, panel.fillColor);
  DrawPanelText(panel, panel.caption, panel.textColor);
}

}  // namespace spectro
