#include "tool/peak_truth.h"

#include <cmath>
#include <thread>

#include "support/poisson_draws.h"

namespace spectro::tool::test {
namespace {

constexpr int kStepsPerChannel = 64;  // Simpson's rule, even
constexpr double kReach = 40;         // sigmas of the numerical normalisation

double Unnormalised(const TruePeak& peak, double x) {
  const double t = (x - peak.centre) / peak.sigma;
  if (peak.tail > 0 && t < -peak.tail) return std::exp(peak.tail * t + 0.5 * peak.tail * peak.tail);
  return std::exp(-0.5 * t * t);
}

double Simpson(const TruePeak& peak, double from, double to, int steps) {
  const double h = (to - from) / steps;
  double sum = Unnormalised(peak, from) + Unnormalised(peak, to);
  for (int i = 1; i < steps; ++i)
    sum += (i % 2 == 1 ? 4 : 2) * Unnormalised(peak, from + i * h);
  return sum * h / 3;
}

double Norm(const TruePeak& peak) {
  // In pieces of one channel, so that the joint of the tail falls between few steps.
  double sum = 0;
  const double reach = kReach * peak.sigma * (peak.tail > 0 ? 1 + 1 / peak.tail : 1);
  for (double x = peak.centre - reach; x < peak.centre + kReach * peak.sigma; x += 1)
    sum += Simpson(peak, x, x + 1, kStepsPerChannel);
  return sum;
}

}  // namespace

std::vector<double> ExpectedCounts(const TrueSpectrum& truth) {
  std::vector<double> counts(TRUTH_CHANNELS, 0.0);
  for (int i = 0; i < TRUTH_CHANNELS; ++i)
    counts[static_cast<std::size_t>(i)] = truth.level + truth.slope * (i + 0.5 - 128);
  for (const TruePeak& peak : truth.peaks) {
    const double norm = Norm(peak);
    for (int i = 0; i < TRUTH_CHANNELS; ++i)
      counts[static_cast<std::size_t>(i)] +=
          peak.area * Simpson(peak, i, i + 1, kStepsPerChannel) / norm;
  }
  return counts;
}

double TrueFwhm(const TruePeak& peak) {
  // Half the maximum (at the centre) on either side, by bisection.
  const auto crossing = [&](double direction) {
    double inside = 0;
    double outside = 20 * peak.sigma;
    for (int i = 0; i < 200; ++i) {
      const double middle = 0.5 * (inside + outside);
      (Unnormalised(peak, peak.centre + direction * middle) > 0.5 ? inside : outside) = middle;
    }
    return 0.5 * (inside + outside);
  };
  return crossing(-1) + crossing(1);
}

void ForEachDraw(const std::vector<double>& expected, int draws, std::uint64_t seed, int threads,
                 const std::function<void(int, const std::vector<double>&)>& each) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<double> counts(expected.size());
      for (int i = t; i < draws; i += threads) {
        spectro::test::PoissonDraws source(seed + static_cast<std::uint64_t>(i));
        for (std::size_t c = 0; c < expected.size(); ++c)
          counts[c] = static_cast<double>(source.Draw(expected[c]));
        each(i, counts);
      }
    });
  }
  for (std::thread& worker : workers)
    worker.join();
}

}  // namespace spectro::tool::test
