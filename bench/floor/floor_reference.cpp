// The floor reference for the quiet benchmark: the least a program can do to
// show the instrument's bytes as they come. It receives each byte from the
// serial line (a pseudo-terminal in the benchmark) on one thread and shows one
// changed bar for it through the program's own window path (the console's
// framebuffer and the binding's present of what changed), and does nothing
// else: no keys, no clock, no tone. It ends when the line fails or a signal
// ends it (it installs no quit handler, so the platform's default ends it).
#include <array>
#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "floor/floor_line.h"
#include "state/instrumentation.h"
#ifdef _WIN32
#include "console/win32/win32_console.h"
#else
#include "console/sdl/sdl_console.h"
#endif

namespace {

using namespace spectro;

// The plot area as the program's screen has it: a bar two pixels wide for
// each byte value, growing up from the baseline.
constexpr int kLeft = 64;
constexpr int kBaseline = 280;
constexpr int kTop = 25;
constexpr int kRight = 575;
constexpr int kBarWidth = 2;
constexpr int kValues = 256;

std::array<int, kValues> heights{};

void ShowByte(std::uint8_t value) {
  const int x = kLeft + kBarWidth * value;
  int& height = heights[value];
  if (kBaseline - height <= kTop) {  // full: the bar starts again
    FillBox(x, kTop, x + kBarWidth - 1, kBaseline, SOLID_FILL, BLUE);
    height = 0;
  }
  ++height;
  DrawLine(x, kBaseline - height, x + kBarWidth - 1, kBaseline - height, YELLOW);
}

}  // namespace

int main() {
  if (StartGraphics() != 0) {
    std::fprintf(stderr, "floor_reference: %s\n", GraphicsErrorText(1).c_str());
    return 1;
  }
  FillBox(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, SOLID_FILL, LIGHT_GREY);
  FillBox(kLeft, kTop, kRight, kBaseline, SOLID_FILL, BLUE);
  PresentNow();
  if (!bench::OpenFloorLine()) return 1;
  std::array<std::uint8_t, 256> bytes{};
  std::uint64_t shown = 0;
  for (;;) {
    const std::size_t count = bench::WaitForFloorBytes(bytes);
    if (count == 0) break;
    for (std::size_t i = 0; i < count; ++i)
      ShowByte(bytes[i]);
    shown += count;
    framebufferStamp = shown;  // for the presentation trace, as the program's
    PresentDue();
  }
  CloseGraphics();
  return 0;
}
