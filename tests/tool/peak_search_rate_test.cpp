// The search's false peaks: on a pure continuum (straight, at 2, 20 and 200
// counts per channel), the whole analysis with its default threshold may
// declare a peak in at most 5 % of 10^4 seeded draws, within three binomial
// standard deviations (0.65 %). And it must find a peak that is there: a
// peak of 10 sigma is found in every draw but a few in a thousand.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>

#include "spectro_tool/analysis/peak_analysis.h"
#include "support/case_name.h"
#include "tool/peak_truth.h"

namespace spectro::tool::test {
namespace {

constexpr int kDraws = 10000;
constexpr int kThreads = 4;
constexpr double kMostFalse = 0.05;

struct RateCase {
  std::string name;
  TrueSpectrum truth;
};

double DeclaredShare(const TrueSpectrum& truth, std::uint64_t seed) {
  std::atomic<int> declared{0};
  ForEachDraw(ExpectedCounts(truth), kDraws, seed, kThreads,
              [&](int, const std::vector<double>& counts) {
                const auto result = analysis::AnalysePeaks(counts, analysis::AnalysisSettings{});
                if (!result.peaks.empty()) ++declared;
              });
  return static_cast<double>(declared) / kDraws;
}

class FalsePeaks : public ::testing::TestWithParam<RateCase> {};

TEST_P(FalsePeaks, AreDeclaredInAtMostFivePercentOfDraws) {
  const double share = DeclaredShare(GetParam().truth, 5000);
  const double band = 3 * std::sqrt(kMostFalse * (1 - kMostFalse) / kDraws);
  std::cout << GetParam().name << ": a peak declared in " << 100 * share << " % of draws\n";
  EXPECT_LE(share, kMostFalse + band);
}

INSTANTIATE_TEST_SUITE_P(Continua, FalsePeaks,
                         ::testing::Values(RateCase{"Level2", TrueSpectrum{2, 0, {}}},
                                           RateCase{"Level20", TrueSpectrum{20, -0.05, {}}},
                                           RateCase{"Level200", TrueSpectrum{200, -0.5, {}}}),
                         CaseName());

TEST(TruePeaks, OfTenSigmaAreFound) {
  // 600 counts on 50 a channel: about 10 standard deviations of its area.
  const double share = DeclaredShare(TrueSpectrum{50, 0, {TruePeak{600, 120.3, 3, 0}}}, 9000);
  std::cout << "a 10-sigma peak found in " << 100 * share << " % of draws\n";
  EXPECT_GE(share, 0.995);
}

}  // namespace
}  // namespace spectro::tool::test
