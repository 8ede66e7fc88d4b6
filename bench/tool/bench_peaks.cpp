// spectro_tool's peak analysis end to end on one 256-channel spectrum with
// three peaks (tests/data/three_peaks.SPC, read once): the search, the fits
// with their tail tests and the text report. The target is 10 ms or less.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "spectro_tool/analysis/peak_analysis.h"
#include "spectro_tool/analysis/peak_report.h"

namespace {

std::vector<double> ThreePeaks() {
  std::array<char, 514> buffer{};
  std::FILE* file = std::fopen(SPECTRO_BENCH_SPECTRUM, "rb");
  const std::size_t got = file != nullptr ? std::fread(buffer.data(), 1, buffer.size(), file) : 0;
  if (file != nullptr) std::fclose(file);
  const std::string bytes(buffer.data(), got);
  std::vector<double> counts;
  // Word 0 is the exposure; then channels 1 to 256, the low byte first.
  for (std::size_t w = 1; 2 * w + 1 < bytes.size() && counts.size() < 256; ++w)
    counts.push_back(static_cast<unsigned char>(bytes[2 * w]) |
                     static_cast<unsigned char>(bytes[2 * w + 1]) << 8);
  return counts;
}

void BM_AnalyseThreePeaks(benchmark::State& state) {
  const std::vector<double> counts = ThreePeaks();
  std::size_t peaks = 0;
  for (auto _ : state) {
    using namespace spectro::tool::analysis;
    const AnalysisSettings settings;
    const PeakAnalysis analysis = AnalysePeaks(counts, settings);
    const PeakReport report{"three_peaks.SPC", &analysis, settings, {}};
    benchmark::DoNotOptimize(PeaksText(report));
    peaks = analysis.peaks.size();
  }
  state.counters["peaks"] = static_cast<double>(peaks);
  if (peaks != 3) state.SkipWithError("not the three peaks");
}
BENCHMARK(BM_AnalyseThreePeaks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
