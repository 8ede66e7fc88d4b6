#include "support/screen_reading.h"

#include "console/font.h"
#include "console/framebuffer.h"
#include "screen/plot.h"

namespace spectro::test {
namespace {

constexpr int kCell = 8;
constexpr int kPromptIndent = 16;  // where EditLine starts its prompt in the box

int Left(const Panel& panel) { return panel.centerX - panel.halfWidth; }
int Top(const Panel& panel) { return panel.centerY - panel.halfHeight; }
int Right(const Panel& panel) { return panel.centerX + panel.halfWidth; }
int Bottom(const Panel& panel) { return panel.centerY + panel.halfHeight; }

// The colour `text` gives the pixel (x, y) when its cells start at (left, top):
// the ink where a glyph has a bit set, `paper` elsewhere.
Colour TextPixel(std::string_view text, int left, int top, int x, int y, Colour ink, Colour paper) {
  if (y < top || y >= top + kCell || x < left) return paper;
  const auto cell = static_cast<std::size_t>((x - left) / kCell);
  if (cell >= text.size()) return paper;
  const Glyph& glyph = font8x8[static_cast<unsigned char>(text[cell])];
  const bool set = (glyph[static_cast<std::size_t>(y - top)] & (0x80 >> ((x - left) % kCell))) != 0;
  return set ? ink : paper;
}

// Text is drawn vertically centred on the panel's anchor, a pixel below its centre.
int TextTop(const Panel& panel) { return panel.centerY + 1 - kCell / 2; }

}  // namespace

bool PanelShows(const Panel& panel, std::string_view text) {
  const int left = panel.centerX - (kCell / 2) * static_cast<int>(text.size());
  const int top = TextTop(panel);
  for (int y = Top(panel); y <= Bottom(panel); ++y) {
    for (int x = Left(panel); x <= Right(panel); ++x) {
      if (PixelAt(x, y) != TextPixel(text, left, top, x, y, panel.textColor, panel.fillColor)) {
        return false;
      }
    }
  }
  return true;
}

bool PromptShown(const Panel& panel, std::string_view prompt) {
  const int left = Left(panel) + kPromptIndent;
  const int top = TextTop(panel);
  for (int y = top; y < top + kCell; ++y) {
    for (int x = left; x < left + kCell * static_cast<int>(prompt.size()); ++x) {
      if (PixelAt(x, y) != TextPixel(prompt, left, top, x, y, panel.textColor, panel.fillColor)) {
        return false;
      }
    }
  }
  return true;
}

bool ButtonPressed(const Panel& button) {
  return PixelAt(Left(button), Top(button)) == button.activeColor;
}

bool ButtonReleased(const Panel& button) {
  return PixelAt(Left(button), Top(button)) == LIGHT_GREY;
}

std::optional<int> BarShown(int channel) {
  const int x = ChannelColumn(channel);
  int height = -1;
  while (height < MAX_BAR_HEIGHT && PixelAt(x, PLOT_BASELINE - height - 1) == YELLOW)
    ++height;
  if (height < 0) return std::nullopt;
  for (int y = PLOT_BASELINE - height - 1; y >= PLOT_TOP_ROW; --y) {
    if (PixelAt(x, y) != BLUE) return std::nullopt;
  }
  return height;
}

std::optional<Colour> MarkerLineShown(int channel) {
  const int x = ChannelColumn(channel);
  const Colour colour = PixelAt(x, PLOT_BASELINE);
  for (int y = PLOT_TOP_ROW; y <= PLOT_BASELINE; ++y) {
    if (PixelAt(x, y) != colour) return std::nullopt;
  }
  return colour;
}

}  // namespace spectro::test
