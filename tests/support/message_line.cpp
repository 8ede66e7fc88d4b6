#include "support/message_line.h"

#include "console/console.h"
#include "console/framebuffer.h"
#include "core/short_string.h"
#include "screen/layout.h"

namespace spectro::test {

// Draws the error over the message line as ShowError does and compares; the
// picture is put back afterwards.
bool ErrorShown(std::string_view text) {
  const Framebuffer shown = framebuffer;
  const Panel& panel = messageLine;
  const int left = panel.centerX - panel.halfWidth;
  const int top = panel.centerY - panel.halfHeight;
  const int right = panel.centerX + panel.halfWidth;
  const int bottom = panel.centerY + panel.halfHeight;
  FillBox(left, top, right, bottom, solidPattern, RED);
  DrawText(panel.centerX, panel.centerY + 1, ShortString(text), WHITE);
  bool same = true;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x)
      same = same && PixelAt(x, y) == shown[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
  }
  framebuffer = shown;
  return same;
}

}  // namespace spectro::test
