// The ROI analysis of `spectro_tool net` and the draws of its simulation
// tests: one 256-channel spectrum analysed (side regions, net rate, ISO 11929
// limits, the text report), and seeded draws of a continuum per second. The
// last benchmark also reports how often the decision rule declares a blank
// at low counts, where its normal approximation is poor.
#include <benchmark/benchmark.h>

#include <cmath>

#include "spectro_tool/analysis/net_rate.h"
#include "spectro_tool/analysis/net_report.h"
#include "spectro_tool/analysis/side_regions.h"
#include "support/poisson_draws.h"

namespace {

using spectro::SpectrumWords;
using spectro::test::PoissonDraws;
using namespace spectro::tool;

constexpr Roi kRoi{110, 126};
constexpr SideRegions kSides{5, 5, Continuum::Linear};

SpectrumWords Spectrum(PoissonDraws& draws, double perChannel, int first, int last) {
  SpectrumWords words{};
  words[0] = 600;
  for (int c = first; c <= last; ++c)
    words[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(draws.Draw(perChannel));
  return words;
}

void BM_NetOfOneSpectrum(benchmark::State& state) {
  PoissonDraws draws(1);
  SpectrumWords words = Spectrum(draws, 60.0, 1, 256);
  for (int c = 112; c <= 124; ++c)
    words[static_cast<std::size_t>(c)] += 200;
  for (auto _ : state) {
    NetEntry entry{"RUN1.SPC", NetResult{}, {}};
    NetResult& r = *entry.result;
    r.roi = kRoi;
    r.sides = kSides;
    r.model.sample = MeasureRegion(words, kRoi, kSides, r.continuum);
    r.rate = Evaluate(r.model, Conversion{}, r.limits);
    r.sensitivity = 1.5;
    r.concentration = Evaluate(r.model, Conversion{1.0 / 1.5e-4, 0.05}, r.limits);
    benchmark::DoNotOptimize(NetText({entry}));
  }
}
BENCHMARK(BM_NetOfOneSpectrum);

// A draw of the simulation tests: the ROI and its sides drawn channel by
// channel, analysed and decided.
void BM_SimulationDraws(benchmark::State& state) {
  PoissonDraws draws(2);
  const double perChannel = static_cast<double>(state.range(0));
  for (auto _ : state) {
    const SpectrumWords words = Spectrum(draws, perChannel, kRoi.first - 5, kRoi.last + 5);
    std::optional<ContinuumEstimate> continuum;
    NetModel model;
    model.sample = MeasureRegion(words, kRoi, kSides, continuum);
    benchmark::DoNotOptimize(Evaluate(model, Conversion{}, LimitOptions{}).aboveDecisionThreshold);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulationDraws)->Arg(6)->Arg(300);

// The share of blank draws above the decision threshold, by counts in the ROI.
void BM_BlankDeclaredShare(benchmark::State& state) {
  const double perChannel = static_cast<double>(state.range(0)) / 17.0;
  constexpr int kDraws = 100000;
  double share = 0;
  for (auto _ : state) {
    PoissonDraws draws(3);
    int declared = 0;
    for (int i = 0; i < kDraws; ++i) {
      const SpectrumWords words = Spectrum(draws, perChannel, kRoi.first - 5, kRoi.last + 5);
      std::optional<ContinuumEstimate> continuum;
      NetModel model;
      model.sample = MeasureRegion(words, kRoi, kSides, continuum);
      if (Evaluate(model, Conversion{}, LimitOptions{}).aboveDecisionThreshold) ++declared;
    }
    share = static_cast<double>(declared) / kDraws;
  }
  state.counters["blank_declared"] = share;
  state.counters["binomial_sigma"] = std::sqrt(0.05 * 0.95 / kDraws);
}
BENCHMARK(BM_BlankDeclaredShare)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1);

}  // namespace
