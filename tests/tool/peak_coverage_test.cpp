// The peak fit against known truth: seeded Poisson draws of peaks with a
// low-energy tail on a continuum, single and in doublets, fitted at the
// channels a user would name (the middle of the channel that holds the true
// centre). Over 10^4 draws a case, the pulls (estimate - truth) / sigma of
// area, centre and FWHM must have mean within +-0.05 and standard deviation
// within 1 +- 0.05, their 1-sigma and 1.96-sigma intervals must hold the
// truth in 68 +- 1.5 % and 95 +- 1 % of the draws, and the area's bias must
// stay below 0.5 sigma. With 10^4 draws the standard errors of these figures
// are 0.01 (mean), 0.007 (sd), 0.47 % and 0.22 %: the bands are 5, 7, 3.2 and
// 4.6 of them wide, so a fault of a tenth of a sigma shows. The same draws
// fitted by weighted least squares fail, which shows that the check can fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>
#include <optional>

#include "spectro_tool/analysis/peak_analysis.h"
#include "support/case_name.h"
#include "tool/peak_pulls.h"
#include "tool/peak_truth.h"

namespace spectro::tool::test {
namespace {

using analysis::AnalysisSettings;
using analysis::FitMethod;
using analysis::PeakAnalysis;
using analysis::TailMode;

constexpr int kDraws = 10000;
constexpr int kThreads = 4;
constexpr double kSigma = 3.0;  // channels: FWHM 7.06 as this instrument's peaks
constexpr double kTail = 1.0;   // the tail joins 1 sigma below the centre: 22 % of the area

struct CoverageCase {
  std::string name;
  TrueSpectrum truth;
  TailMode tailMode = TailMode::Free;
  FitMethod method = FitMethod::PoissonLikelihood;
};

struct CaseFigures {
  std::vector<PullFigures> area;
  std::vector<PullFigures> centre;
  std::vector<PullFigures> fwhm;
  int refused = 0;
  int tailed = 0;
  int widthFixed = 0;
};

CaseFigures RunCase(const CoverageCase& c, std::uint64_t seed) {
  const std::vector<double> expected = ExpectedCounts(c.truth);
  const std::size_t peaks = c.truth.peaks.size();
  std::vector<Pulls> area(peaks);
  std::vector<Pulls> centre(peaks);
  std::vector<Pulls> fwhm(peaks);
  std::vector<std::optional<PeakAnalysis>> results(kDraws);
  AnalysisSettings settings;
  settings.tailMode = c.tailMode;
  settings.tail = kTail;
  settings.method = c.method;
  settings.searchFwhm = TrueFwhm(TruePeak{1, 0, kSigma, kTail});
  std::vector<double> at;
  for (const TruePeak& peak : c.truth.peaks)
    at.push_back(std::floor(peak.centre) + 0.5);
  ForEachDraw(expected, kDraws, seed, kThreads, [&](int i, const std::vector<double>& counts) {
    results[static_cast<std::size_t>(i)] = analysis::FitPeaksAt(counts, at, settings);
  });
  CaseFigures figures;
  for (const std::optional<PeakAnalysis>& result : results) {
    bool refused = result->peaks.size() != peaks;
    for (const auto& peak : result->peaks)
      refused = refused || !peak.refusal.empty();
    if (refused) {
      ++figures.refused;
      continue;
    }
    figures.tailed += result->groups.front().tailed ? 1 : 0;
    figures.widthFixed += result->groups.front().widthFixed ? 1 : 0;
    for (std::size_t p = 0; p < peaks; ++p) {
      const auto& fitted = result->peaks[p];
      const TruePeak& truth = c.truth.peaks[p];
      area[p].Add(fitted.area, fitted.areaSigma, truth.area);
      centre[p].Add(fitted.centre, fitted.centreSigma, truth.centre);
      if (!fitted.widthFixed) fwhm[p].Add(fitted.fwhm, fitted.fwhmSigma, TrueFwhm(truth));
    }
  }
  for (std::size_t p = 0; p < peaks; ++p) {
    figures.area.push_back(area[p].Figures());
    figures.centre.push_back(centre[p].Figures());
    figures.fwhm.push_back(fwhm[p].Figures());
  }
  return figures;
}

TrueSpectrum Single(double area, double level) {
  return TrueSpectrum{level, -0.05 * level / 50, {TruePeak{area, 120.3, kSigma, kTail}}};
}

TrueSpectrum Doublet(double separationFwhm, double ratio) {
  const double fwhm = TrueFwhm(TruePeak{1, 0, kSigma, kTail});
  return TrueSpectrum{50,
                      -0.05,
                      {TruePeak{1e4, 110.3, kSigma, kTail},
                       TruePeak{1e4 * ratio, 110.3 + separationFwhm * fwhm, kSigma, kTail}}};
}

// What a case is held to: every band for `full` quantities, the bias band
// for the rest; a least-squares case must fail the area's bands.
enum Check : std::uint8_t {
  kAreaCentreFwhm,
  kAreaCentre,
  kAreaCentreButFwhm,
  kBiasOnly,
  kMustFail
};

struct CheckedCase {
  CoverageCase coverage;
  Check check;
};

constexpr double kMeanBand = 0.05;
constexpr double kSdBand = 0.05;
constexpr double kCover68 = 0.68;
constexpr double kCover68Band = 0.015;
constexpr double kCover95 = 0.95;
constexpr double kCover95Band = 0.01;
constexpr double kBiasBand = 0.5;
constexpr double kMostRefused = 0.01;

void ExpectBands(const PullFigures& f, const std::string& what) {
  EXPECT_NEAR(f.mean, 0, kMeanBand) << what << ": " << f;
  EXPECT_NEAR(f.sd, 1, kSdBand) << what << ": " << f;
  EXPECT_NEAR(f.cover68, kCover68, kCover68Band) << what << ": " << f;
  EXPECT_NEAR(f.cover95, kCover95, kCover95Band) << what << ": " << f;
}

bool InBands(const PullFigures& f) {
  return std::fabs(f.mean) <= kMeanBand && std::fabs(f.sd - 1) <= kSdBand &&
         std::fabs(f.cover68 - kCover68) <= kCover68Band &&
         std::fabs(f.cover95 - kCover95) <= kCover95Band && std::fabs(f.biasInSigmas) < kBiasBand;
}

class PeakCoverage : public ::testing::TestWithParam<CheckedCase> {};

TEST_P(PeakCoverage, PullsAndCoverageMatchTheTruth) {
  const CheckedCase& checked = GetParam();
  const CoverageCase& c = checked.coverage;
  const auto started = std::chrono::steady_clock::now();
  const CaseFigures f = RunCase(c, 1000);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << c.name << ": " << kDraws / seconds << " draws/s; refused " << f.refused
            << ", tail kept " << f.tailed << ", width fixed " << f.widthFixed << "\n";
  for (std::size_t p = 0; p < f.area.size(); ++p) {
    const std::string peak = "peak " + std::to_string(p + 1);
    std::cout << "  " << peak << " area   " << f.area[p] << "\n  " << peak << " centre "
              << f.centre[p] << "\n  " << peak << " fwhm   " << f.fwhm[p] << "\n";
    switch (checked.check) {
      case kAreaCentreFwhm:
        ExpectBands(f.fwhm[p], peak + " FWHM");
        [[fallthrough]];
      case kAreaCentre:
      case kAreaCentreButFwhm:
        ExpectBands(f.area[p], peak + " area");
        ExpectBands(f.centre[p], peak + " centre");
        EXPECT_LE(f.refused, kMostRefused * kDraws);
        [[fallthrough]];
      case kBiasOnly:
        EXPECT_LT(std::fabs(f.area[p].biasInSigmas), kBiasBand) << peak << " area: " << f.area[p];
        break;
      case kMustFail:
        EXPECT_FALSE(InBands(f.area[p])) << "least squares passes: " << f.area[p];
        EXPECT_LT(f.area[p].biasInSigmas, -kBiasBand / 2) << f.area[p];
        break;
    }
  }
}

CoverageCase Given(std::string name, TrueSpectrum truth) {
  return CoverageCase{std::move(name), std::move(truth), TailMode::Fixed};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeakCoverage,
    ::testing::Values(
        // Strong peaks: width and tail fitted, the tail kept by the likelihood ratio.
        CheckedCase{{"Area1e4", Single(1e4, 50)}, kAreaCentreFwhm},
        CheckedCase{{"Area1e5", Single(1e5, 50)}, kAreaCentreFwhm},
        CheckedCase{{"Doublet1Fwhm1to1", Doublet(1, 1)}, kAreaCentreFwhm},
        CheckedCase{{"Doublet2Fwhm1to1", Doublet(2, 1)}, kAreaCentreFwhm},
        CheckedCase{{"Doublet2Fwhm1to3", Doublet(2, 1.0 / 3)}, kAreaCentreFwhm},
        CheckedCase{{"Doublet2Fwhm1to10", Doublet(2, 0.1)}, kAreaCentreFwhm},
        // The width known to about 2.5 % only: its pull's mean sits at -0.05.
        CheckedCase{{"Doublet1Fwhm1to3", Doublet(1, 1.0 / 3)}, kAreaCentreButFwhm},
        // Weak peaks, whose width the counts do not fix: fitted with the
        // detector's FWHM and tail as given (--fwhm, --tail).
        CheckedCase{Given("Area300Given", Single(300, 50)), kAreaCentre},
        CheckedCase{Given("Area1000Given", Single(1000, 50)), kAreaCentre},
        CheckedCase{Given("Area300LowContinuum", Single(300, 1)), kAreaCentre},
        // 2.5 sigma peaks, and a tenth of a neighbour one FWHM away: the
        // pulls are not Gaussian there, but the area is unbiased.
        CheckedCase{Given("Area100Given", Single(100, 50)), kBiasOnly},
        CheckedCase{Given("Area30Given", Single(30, 50)), kBiasOnly},
        CheckedCase{Given("Area30LowContinuum", Single(30, 1)), kBiasOnly},
        CheckedCase{{"Doublet1Fwhm1to10", Doublet(1, 0.1)}, kBiasOnly},
        // The same draws as Area300LowContinuum by weighted least squares.
        CheckedCase{{"LeastSquares300LowContinuum", Single(300, 1), TailMode::Fixed,
                     FitMethod::NeymanChiSquare},
                    kMustFail}),
    [](const ::testing::TestParamInfo<CheckedCase>& param) { return param.param.coverage.name; });

}  // namespace
}  // namespace spectro::tool::test
