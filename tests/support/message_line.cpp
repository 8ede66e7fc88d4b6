#include "support/message_line.h"

#include "console/console.h"
#include "console/framebuffer.h"
#include "console/headless/headless_console.h"
#include "screen/layout.h"
#include "state/instrumentation.h"
#include "state/short_string.h"

namespace spectro::test {

// Draws the error over a copy of the message line with ShowError itself, and
// looks whether a pixel of the panel changed; the picture, the drawing counts
// and the clock are as they were afterwards.
bool ErrorShown(std::string_view text) {
  const Framebuffer shown = framebuffer;
  const DrawCounts counts = drawCounts;
  const DirtyTiles dirty = dirtyTiles;
  Panel copy = messageLine;
  {
    const headless::FrozenTime frozen;  // the beep takes no time and is not heard
    ShowError(ShortString(text), copy);
  }
  bool same = true;
  for (int y = copy.centerY - copy.halfHeight; y <= copy.centerY + copy.halfHeight; ++y) {
    for (int x = copy.centerX - copy.halfWidth; x <= copy.centerX + copy.halfWidth; ++x)
      same = same && PixelAt(x, y) == shown[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
  }
  framebuffer = shown;
  drawCounts = counts;
  dirtyTiles = dirty;
  return same;
}

}  // namespace spectro::test
