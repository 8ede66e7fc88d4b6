// The seeded Poisson draws against the distribution's closed form: the
// frequency of each count against the probability mass function (a chi-square
// test over the bins that hold at least 5 expected draws), across the switch
// between the two methods and up to the means of a large peak.
#include "support/poisson_draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace spectro::test {
namespace {

double PoissonProbability(double mean, std::uint64_t k) {
  const double x = static_cast<double>(k);
  return std::exp(-mean + x * std::log(mean) - std::lgamma(x + 1.0));
}

class PoissonDrawsFit : public ::testing::TestWithParam<double> {};

TEST_P(PoissonDrawsFit, CountsFollowTheProbabilityMassFunction) {
  const double mean = GetParam();
  constexpr int kDraws = 200000;
  PoissonDraws draws(12345);
  std::map<std::uint64_t, int> seen;
  double sum = 0.0;
  double sumSquares = 0.0;
  for (int i = 0; i < kDraws; ++i) {
    const std::uint64_t k = draws.Draw(mean);
    ++seen[k];
    sum += static_cast<double>(k);
    sumSquares += static_cast<double>(k) * static_cast<double>(k);
  }
  const double sampleMean = sum / kDraws;
  const double sampleVariance = sumSquares / kDraws - sampleMean * sampleMean;
  // The sample mean has a standard deviation of sqrt(mean / n); the variance
  // of a Poisson sample about sqrt(2 mean^2 / n) for large means.
  EXPECT_NEAR(sampleMean, mean, 5.0 * std::sqrt(mean / kDraws));
  EXPECT_NEAR(sampleVariance, mean, 5.0 * std::sqrt((2.0 * mean * mean + mean) / kDraws));

  // Chi-square over the bins expected to hold at least 5 draws; the rest
  // pooled into one bin.
  double chiSquare = 0.0;
  int bins = 0;
  double pooledExpected = 0.0;
  int pooledSeen = kDraws;
  const auto last = static_cast<std::uint64_t>(mean + 12.0 * std::sqrt(mean) + 20.0);
  for (std::uint64_t k = 0; k <= last; ++k) {
    const double expected = kDraws * PoissonProbability(mean, k);
    if (expected < 5.0) continue;
    const int observed = seen.contains(k) ? seen[k] : 0;
    chiSquare += (observed - expected) * (observed - expected) / expected;
    pooledSeen -= observed;
    pooledExpected += expected;
    ++bins;
  }
  pooledExpected = kDraws - pooledExpected;
  if (pooledExpected >= 5.0) {
    chiSquare += (pooledSeen - pooledExpected) * (pooledSeen - pooledExpected) / pooledExpected;
    ++bins;
  }
  const double freedom = bins - 1;
  // Far beyond the 99.99th percentile of chi-square for these degrees of
  // freedom (mean f, standard deviation sqrt(2 f)).
  EXPECT_LT(chiSquare, freedom + 6.0 * std::sqrt(2.0 * freedom))
      << "mean " << mean << ", " << bins << " bins";
}

INSTANTIATE_TEST_SUITE_P(Means, PoissonDrawsFit,
                         ::testing::Values(0.3, 2.5, 9.99, 10.0, 37.0, 1000.0, 20000.0));

TEST(PoissonDraws, TheSameSeedGivesTheSameDraws) {
  PoissonDraws first(7);
  PoissonDraws second(7);
  PoissonDraws other(8);
  int differing = 0;
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t a = first.Draw(50.0);
    EXPECT_EQ(a, second.Draw(50.0));
    differing += a != other.Draw(50.0) ? 1 : 0;
  }
  EXPECT_GT(differing, 50);
  EXPECT_EQ(PoissonDraws(1).Draw(0.0), 0u);
}

}  // namespace
}  // namespace spectro::test
