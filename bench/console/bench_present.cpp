// What one full-screen present of the real window costs, under a private X
// server: the framebuffer converted to colours, scaled into the window and shown.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>

#include "console/console.h"
#include "console/framebuffer.h"
#include "console/sdl/sdl_console.h"
#include "program/program.h"
#include "support/x_server.h"

namespace spectro {
// The binding calls Shutdown when asked to quit; a benchmark has nothing to release.
void Shutdown() { throw ProgramExit{EXIT_AFTER_SHUTDOWN}; }
}  // namespace spectro

namespace {

void BM_FullScreenPresent(benchmark::State& state) {
  for (auto _ : state)
    spectro::PresentNow();
}
BENCHMARK(BM_FullScreenPresent)->Unit(benchmark::kMicrosecond);

// What a measurement shows in most frames: a bar one pixel taller and the
// readouts of the counts and the sum.
void BM_TypicalFramePresent(benchmark::State& state) {
  spectro::PresentNow();
  spectro::Colour colour = spectro::YELLOW;
  for (auto _ : state) {
    colour = colour == spectro::YELLOW ? spectro::BLUE : spectro::YELLOW;
    spectro::DrawLine(300, 280, 300, 200, colour);
    spectro::FillBox(270, 293, 370, 303, spectro::SOLID_FILL, colour);
    spectro::FillBox(14, 293, 114, 303, spectro::SOLID_FILL, colour);
    spectro::PresentDue();
  }
}
BENCHMARK(BM_TypicalFramePresent)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  spectro::test::XServer x;
  setenv("DISPLAY", x.display().c_str(), 1);
  if (spectro::StartGraphics() != 0) {
    std::fprintf(stderr, "%s\n", spectro::GraphicsErrorText(1).c_str());
    return 1;
  }
  for (std::size_t i = 0; i < spectro::framebuffer.size(); ++i) {
    spectro::framebuffer[i] = static_cast<std::uint8_t>(i % 16);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  spectro::CloseGraphics();
  return 0;
}
