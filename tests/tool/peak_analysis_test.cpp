// The peak analysis on spectra of known content: its closed-form shape
// against the shape integrated numerically (tool/peak_truth.h), the realistic
// three-peak spectrum of tests/data found and fitted near its truth, and what
// it refuses: a one-channel spike narrower than the channels resolve, a peak
// at the edge with too few channels, and saturated channels, which are never
// fitted as counts.
#include <gtest/gtest.h>

#include <cmath>

#include "spectro_tool/analysis/peak_analysis.h"
#include "spectro_tool/analysis/peak_shape.h"
#include "support/case_name.h"
#include "support/poisson_draws.h"
#include "tool/peak_truth.h"

namespace spectro::tool::test {
namespace {

using analysis::AnalysePeaks;
using analysis::AnalysisSettings;
using analysis::PeakShape;

struct ShapeCase {
  std::string name;
  double sigma;
  double tail;
};

class ClosedFormShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ClosedFormShape, MatchesTheNumericalIntegral) {
  const ShapeCase& c = GetParam();
  const TruePeak peak{1000, 120.3, c.sigma, c.tail};
  const std::vector<double> expected = ExpectedCounts(TrueSpectrum{0, 0, {peak}});
  const PeakShape shape{peak.centre, c.sigma, c.tail};
  double sum = 0;
  for (int i = 0; i < TRUTH_CHANNELS; ++i) {
    const double share = analysis::ShareBetween(shape, i, i + 1.0);
    sum += share;
    EXPECT_NEAR(1000 * share, expected[static_cast<std::size_t>(i)], 1e-5) << "channel " << i + 1;
  }
  EXPECT_NEAR(sum, 1, 1e-8);  // a long tail reaches past channel 1 by 1e-9
  EXPECT_NEAR(analysis::FullWidthAtHalfMaximum(c.sigma, c.tail), TrueFwhm(peak), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClosedFormShape,
                         ::testing::Values(ShapeCase{"Gaussian", 3, 0},
                                           ShapeCase{"NarrowGaussian", 0.6, 0},
                                           ShapeCase{"LongTail", 3, 0.5},
                                           ShapeCase{"TailInsideHalfMaximum", 3, 1.0},
                                           ShapeCase{"ShortTail", 4, 2.5}),
                         CaseName());

std::vector<double> Draw(const TrueSpectrum& truth, std::uint64_t seed) {
  spectro::test::PoissonDraws draws(seed);
  std::vector<double> counts;
  for (const double mean : ExpectedCounts(truth))
    counts.push_back(static_cast<double>(draws.Draw(mean)));
  return counts;
}

TEST(PeakAnalysis, FindsAndFitsThreePeaksNearTheirTruth) {
  const TrueSpectrum truth{20,
                           -0.05,
                           {TruePeak{9000, 111.6, 3, 1.2}, TruePeak{2500, 150.2, 3.5, 1.2},
                            TruePeak{6000, 204.7, 4, 1.2}}};
  const analysis::PeakAnalysis result = AnalysePeaks(Draw(truth, 7), AnalysisSettings{});
  ASSERT_EQ(result.peaks.size(), 3U);
  for (std::size_t p = 0; p < 3; ++p) {
    const auto& fitted = result.peaks[p];
    const TruePeak& peak = truth.peaks[p];
    ASSERT_TRUE(fitted.refusal.empty()) << fitted.refusal;
    // Four sigmas: a fault shows, a draw's chance does not.
    EXPECT_NEAR(fitted.area, peak.area, 4 * fitted.areaSigma) << p;
    EXPECT_NEAR(fitted.centre, peak.centre, 4 * fitted.centreSigma) << p;
    EXPECT_NEAR(fitted.fwhm, TrueFwhm(peak), 4 * fitted.fwhmSigma) << p;
    EXPECT_GT(fitted.significance, 30) << p;
  }
  EXPECT_TRUE(result.groups.front().tailed);
}

TEST(PeakAnalysis, RefusesASpikeNarrowerThanTheChannels) {
  std::vector<double> counts(256, 20);
  counts[99] = 2000;  // channel 100 alone
  AnalysisSettings settings;
  settings.centres = {99.5};
  const analysis::PeakAnalysis result = AnalysePeaks(counts, settings);
  ASSERT_EQ(result.peaks.size(), 1U);
  EXPECT_NE(result.peaks[0].refusal.find("narrower than the channels resolve"), std::string::npos)
      << result.peaks[0].refusal;
}

TEST(PeakAnalysis, RefusesAPeakWithTooFewChannels) {
  std::vector<double> counts(256, 20);
  AnalysisSettings settings;
  settings.centres = {0.5};  // channel 1: the span has 15 channels, all on one side
  settings.searchFwhm = 2;
  const analysis::PeakAnalysis result = AnalysePeaks(counts, settings);
  ASSERT_EQ(result.peaks.size(), 1U);
  EXPECT_NE(result.peaks[0].refusal.find("too few channels"), std::string::npos)
      << result.peaks[0].refusal;
}

TEST(PeakAnalysis, LeavesSaturatedChannelsOutOfTheFit) {
  const TrueSpectrum truth{200, 0, {TruePeak{4e5, 120.3, 3, 0}}};
  std::vector<double> counts = Draw(truth, 11);
  std::vector<int> saturated;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] >= 40000) {
      counts[i] = 65535;  // as the instrument holds a count that went past
      saturated.push_back(static_cast<int>(i) + 1);
    }
  }
  ASSERT_GE(saturated.size(), 3U);
  const analysis::PeakAnalysis result = AnalysePeaks(counts, AnalysisSettings{});
  EXPECT_EQ(result.saturated, saturated);
  ASSERT_EQ(result.peaks.size(), 1U);
  const auto& peak = result.peaks[0];
  ASSERT_TRUE(peak.refusal.empty()) << peak.refusal;
  EXPECT_EQ(result.groups[0].saturated, saturated);
  // From the wings alone: as 65535 counts the channels would pull the area far below.
  EXPECT_NEAR(peak.area, 4e5, 4 * peak.areaSigma);
  EXPECT_NEAR(peak.centre, 120.3, 4 * peak.centreSigma);
}

}  // namespace
}  // namespace spectro::tool::test
