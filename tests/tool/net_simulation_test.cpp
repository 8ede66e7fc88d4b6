// The net rate, its uncertainty and its limits against seeded simulation
// with known truth (support/poisson_draws.h): spectra drawn channel by
// channel from a known continuum and signal, over a true exposure that lies
// anywhere within half a second of the whole seconds recorded, and analysed
// as `net` analyses them (MeasureRegion, Evaluate).
//  - On the continuum alone, the share of draws declared above the decision
//    threshold is alpha = 5 % within 3 binomial standard deviations.
//  - With a true net rate at the detection limit (computed from the true
//    means), the share detected is 1 - beta = 95 % within 3 sigma.
//  - The pulls (R - R_true) / u(R) have mean 0 +/- 0.05 and standard
//    deviation 1 +/- 0.05, and +/- 1 u and +/- 1.96 u cover the truth in
//    68.27 +/- 1.5 % and 95 +/- 1 % of draws.
// 20000 draws a case: 3 sigma is 0.46 % at 5 % and 95 %. Each criterion is
// also shown to fail for a fault it must catch (a background variance or an
// exposure uncertainty left out). The limits assume counts large enough for
// normal statistics (ISO 11929); the continua here hold thousands of counts
// (the benchmark reports the rates at a hundred).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "spectro_tool/analysis/net_rate.h"
#include "spectro_tool/analysis/side_regions.h"
#include "support/case_name.h"
#include "support/poisson_draws.h"

namespace spectro::tool::test {
namespace {

using spectro::test::PoissonDraws;

constexpr int kDraws = 20000;
constexpr double kAlpha = 0.05;
constexpr double kPower = 0.95;

double BinomialSigma(double p) { return std::sqrt(p * (1 - p) / kDraws); }

// Counts per second in each channel: a straight continuum, and a signal spread
// evenly over the ROI.
struct Source {
  double level = 0;   // at channel 128
  double slope = 0;   // per channel
  double signal = 0;  // net counts/s in the ROI
};

struct Scene {
  std::string name;
  Roi roi;
  std::optional<SideRegions> sides;
  Source continuum;
  int exposure = 600;                // s
  std::optional<int> blankExposure;  // a background spectrum of the continuum alone
};

double ChannelRate(const Source& s, const Roi& roi, int channel) {
  double rate = s.level + s.slope * (channel - 128);
  if (channel >= roi.first && channel <= roi.last) rate += s.signal / (roi.last - roi.first + 1);
  return rate;
}

// The channels the analysis reads.
Roi Read(const Scene& scene) {
  Roi read = scene.roi;
  if (scene.sides) {
    read.first -= scene.sides->left;
    read.last += scene.sides->right;
  }
  return read;
}

SpectrumWords Draw(PoissonDraws& draws, const Scene& scene, const Source& source, int exposure) {
  SpectrumWords words{};
  words[0] = static_cast<std::uint16_t>(exposure);
  const double trueTime = exposure + draws.Uniform() - 0.5;
  const Roi read = Read(scene);
  for (int c = read.first; c <= read.last; ++c) {
    const double mean = ChannelRate(source, scene.roi, c) * trueTime;
    words[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(draws.Draw(mean));
  }
  return words;
}

NetModel Analyse(const SpectrumWords& sample, const std::optional<SpectrumWords>& blank,
                 const Scene& scene) {
  std::optional<ContinuumEstimate> ignored;
  NetModel model;
  model.sample = MeasureRegion(sample, scene.roi, scene.sides, ignored);
  if (blank) model.blank = MeasureRegion(*blank, scene.roi, scene.sides, ignored);
  return model;
}

// The measurement with its counts at their means: what the limits are when
// the background is known exactly.
RegionMeasurement Expected(const Scene& scene, const Source& source, int exposure) {
  RegionMeasurement m;
  m.exposure = exposure;
  for (int c = scene.roi.first; c <= scene.roi.last; ++c)
    m.gross += ChannelRate(source, scene.roi, c) * exposure;
  if (scene.sides) {
    // z and u^2(z) are c1 n1 + c2 n2 and c1^2 n1 + c2^2 n2: the coefficients
    // from one count on each side.
    const auto coefficient = [&](int channel) {
      SpectrumWords one{};
      one[static_cast<std::size_t>(channel)] = 1;
      return EstimateContinuum(one, scene.roi, *scene.sides).counts;
    };
    const double c1 = scene.sides->left > 0 ? coefficient(scene.roi.first - 1) : 0.0;
    const double c2 = scene.sides->right > 0 ? coefficient(scene.roi.last + 1) : 0.0;
    double n1 = 0;
    double n2 = 0;
    for (int c = 1; c <= scene.sides->left; ++c)
      n1 += ChannelRate(source, scene.roi, scene.roi.first - c) * exposure;
    for (int c = 1; c <= scene.sides->right; ++c)
      n2 += ChannelRate(source, scene.roi, scene.roi.last + c) * exposure;
    m.continuum = c1 * n1 + c2 * n2;
    m.continuumVariance = c1 * c1 * n1 + c2 * c2 * n2;
  }
  return m;
}

// The detection limit, in counts/s, when every mean is known.
double TrueDetectionLimit(const Scene& scene) {
  NetModel model;
  model.sample = Expected(scene, scene.continuum, scene.exposure);
  if (scene.blankExposure) model.blank = Expected(scene, scene.continuum, *scene.blankExposure);
  return *Evaluate(model, Conversion{}, LimitOptions{}).limits.detectionLimit;
}

// The share of draws of a true net rate `signal` declared above the decision
// threshold, with the threshold from `decide`.
template <class Decide>
double DeclaredShare(const Scene& scene, double signal, std::uint64_t seed, const Decide& decide) {
  PoissonDraws draws(seed);
  Source source = scene.continuum;
  source.signal = signal;
  int declared = 0;
  for (int i = 0; i < kDraws; ++i) {
    const SpectrumWords sample = Draw(draws, scene, source, scene.exposure);
    std::optional<SpectrumWords> blank;
    if (scene.blankExposure) blank = Draw(draws, scene, scene.continuum, *scene.blankExposure);
    if (decide(Analyse(sample, blank, scene))) ++declared;
  }
  return static_cast<double>(declared) / kDraws;
}

bool AboveIsoThreshold(const NetModel& model) {
  return Evaluate(model, Conversion{}, LimitOptions{}).aboveDecisionThreshold;
}

// ---- the decision threshold and the detection limit ----

class DetectionRates : public ::testing::TestWithParam<Scene> {};

TEST_P(DetectionRates, AreAlphaOnTheContinuumAndPowerAtTheDetectionLimit) {
  const Scene& scene = GetParam();
  const double falsePositives = DeclaredShare(scene, 0.0, 11, AboveIsoThreshold);
  EXPECT_NEAR(falsePositives, kAlpha, 3 * BinomialSigma(kAlpha)) << "on the continuum alone";
  const double limit = TrueDetectionLimit(scene);
  const double detected = DeclaredShare(scene, limit, 12, AboveIsoThreshold);
  EXPECT_NEAR(detected, kPower, 3 * BinomialSigma(kPower)) << "at " << limit << " counts/s";
  RecordProperty("false_positives", std::to_string(falsePositives));
  RecordProperty("detected_at_limit", std::to_string(detected));
}

const Scene kSides{"SidesOnAFlatContinuum", {100, 119}, SideRegions{10, 10, Continuum::Linear},
                   Source{0.5, 0, 0},       600,        std::nullopt};
const Scene kSlope{"UnequalSidesOnASlope", {100, 119}, SideRegions{5, 15, Continuum::Linear},
                   Source{0.6, -0.004, 0}, 600,        std::nullopt};
const Scene kPaired{"PairedBlank", {100, 119}, std::nullopt, Source{0.5, 0, 0}, 600, 600};
const Scene kLongBlank{"LongBlankWithSides",  {100, 119}, SideRegions{8, 8, Continuum::Flat},
                       Source{1.0, 0.002, 0}, 600,        2400};

INSTANTIATE_TEST_SUITE_P(Scenes, DetectionRates,
                         ::testing::Values(kSides, kSlope, kPaired, kLongBlank), CaseName());

TEST(DetectionRates, CatchAThresholdWithoutTheBackgroundsUncertainty) {
  // y* = k sqrt(z), the continuum's own uncertainty left out: far more than
  // alpha of the draws of the continuum are declared.
  const double share = DeclaredShare(kSides, 0.0, 11, [](const NetModel& model) {
    const double z = model.sample.continuum;
    return NetCounts(model) > DEFAULT_K * std::sqrt(z);
  });
  EXPECT_GT(share, kAlpha + 3 * BinomialSigma(kAlpha));
}

// ---- the uncertainty of the net rate ----

struct CoverageCase {
  std::string name;
  Scene scene;
  double signal;  // counts/s in the ROI
  bool normal;    // whether the intervals are normal ones (not when a rectangular
                  // exposure uncertainty dominates)
};

struct Pulls {
  double mean = 0;
  double deviation = 0;
  double withinOne = 0;  // |pull| <= 1
  double withinTwo = 0;  // |pull| <= 1.96
};

template <class Uncertainty>
Pulls PullsOf(const CoverageCase& c, std::uint64_t seed, const Uncertainty& uncertainty) {
  PoissonDraws draws(seed);
  Source source = c.scene.continuum;
  source.signal = c.signal;
  std::vector<double> pulls;
  for (int i = 0; i < kDraws; ++i) {
    const SpectrumWords sample = Draw(draws, c.scene, source, c.scene.exposure);
    std::optional<SpectrumWords> blank;
    if (c.scene.blankExposure)
      blank = Draw(draws, c.scene, c.scene.continuum, *c.scene.blankExposure);
    const NetModel model = Analyse(sample, blank, c.scene);
    pulls.push_back((NetRate(model) - c.signal) / uncertainty(model));
  }
  Pulls p;
  for (const double pull : pulls) {
    p.mean += pull / kDraws;
    p.withinOne += std::fabs(pull) <= 1.0 ? 1.0 / kDraws : 0.0;
    p.withinTwo += std::fabs(pull) <= 1.96 ? 1.0 / kDraws : 0.0;
  }
  for (const double pull : pulls)
    p.deviation += (pull - p.mean) * (pull - p.mean) / (kDraws - 1);
  p.deviation = std::sqrt(p.deviation);
  return p;
}

double FullUncertainty(const NetModel& model) { return std::sqrt(NetRateVariance(model)); }

class NetRateUncertainty : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(NetRateUncertainty, CoversTheTruth) {
  const Pulls p = PullsOf(GetParam(), 21, FullUncertainty);
  EXPECT_NEAR(p.mean, 0.0, 0.05);
  EXPECT_NEAR(p.deviation, 1.0, 0.05);
  if (GetParam().normal) {
    EXPECT_NEAR(p.withinOne, 0.6827, 0.015);
    EXPECT_NEAR(p.withinTwo, 0.95, 0.01);
  }
  RecordProperty("pull_mean", std::to_string(p.mean));
  RecordProperty("pull_deviation", std::to_string(p.deviation));
  RecordProperty("coverage_68", std::to_string(p.withinOne));
  RecordProperty("coverage_95", std::to_string(p.withinTwo));
}

// Ten seconds of a strong source: the exposure's 0.29 s is 2.9 % of the rate,
// the counts' own spread some 0.4 %.
const Scene kShortStrong{"ShortStrong",     {100, 119}, SideRegions{10, 10, Continuum::Linear},
                         Source{2.0, 0, 0}, 10,         std::nullopt};

INSTANTIATE_TEST_SUITE_P(
    Signals, NetRateUncertainty,
    ::testing::Values(CoverageCase{"SmallOnSides", kSides, 0.2, true},
                      CoverageCase{"LargeOnSides", kSides, 20.0, true},
                      CoverageCase{"OnASlope", kSlope, 2.0, true},
                      CoverageCase{"PairedBlank", kPaired, 1.0, true},
                      CoverageCase{"LongBlankWithSides", kLongBlank, 0.5, true},
                      CoverageCase{"ExposureDominated", kShortStrong, 5000.0, false}),
    CaseName());

TEST(NetRateUncertainty, CatchesTheExposureUncertaintyLeftOut) {
  const CoverageCase c{"ExposureDominated", kShortStrong, 5000.0, false};
  const Pulls p = PullsOf(c, 21, [](NetModel model) {
    model.sample.exposureUncertainty = 0;
    return FullUncertainty(model);
  });
  EXPECT_GT(p.deviation, 1.5);
}

}  // namespace
}  // namespace spectro::tool::test
