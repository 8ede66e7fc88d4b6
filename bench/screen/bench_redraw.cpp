// RedrawSpectrum as the acquisition monitor calls it: when nothing changed, and
// when every bar changes between full height and zero.
#include <benchmark/benchmark.h>

#include "screen/plot.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"

namespace {

using namespace spectro;

void StartProgram() {
  test::LoadProgram();
  test::RunLoadedProgram();
  marker1 = 5;  // off channel 1, whose marker line is redrawn at every call
  marker2 = 250;
  DrawMarkers();
}

void BM_RedrawNothingChanged(benchmark::State& state) {
  StartProgram();
  RedrawSpectrum();
  for (auto _ : state)
    RedrawSpectrum();
}

void BM_RedrawAllBarsChange(benchmark::State& state) {
  StartProgram();
  bool full = false;
  for (auto _ : state) {
    full = !full;
    for (std::size_t c = 2; c < SPECTRUM_WORDS; ++c)
      spectrum[c] = full ? 255 : 0;
    RedrawSpectrum();
  }
}

BENCHMARK(BM_RedrawNothingChanged);
BENCHMARK(BM_RedrawAllBarsChange);

}  // namespace
