// The characteristic limits against published and closed-form truth: the
// worked example of IAEA AQ-48 (2017), Table 16; Currie's forms (1968) for a
// paired blank; the detection limit's iteration against the root of its
// quadratic; the side regions on continua whose sums are known exactly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "spectro_tool/analysis/characteristic_limits.h"
#include "spectro_tool/analysis/net_rate.h"
#include "spectro_tool/analysis/side_regions.h"
#include "support/case_name.h"

namespace spectro::tool::test {
namespace {

// ---- IAEA AQ-48 (2017), Table 16, p. 68: a peak region ----

// 30 channels: 5 side channels, the 20 of the region, 5 side channels.
constexpr std::array<std::uint16_t, 30> kTable16 = {
    59,   56,   74,  72,  64,  46, 64, 67, 82, 95, 157, 398, 807, 1480, 1814,
    1936, 1575, 940, 457, 207, 82, 49, 50, 45, 43, 45,  51,  35,  45,   50};
constexpr double kTable16Factor = 0.002458;  // w, Bq per count
constexpr double kTable16K = 1.64485;
constexpr int kTable16First = 101;  // where the 30 channels go in a spectrum

SpectrumWords Table16Spectrum() {
  SpectrumWords words{};
  words[0] = 1;
  for (std::size_t i = 0; i < kTable16.size(); ++i)
    words[kTable16First + i] = kTable16[i];
  return words;
}

class Table16 : public ::testing::TestWithParam<Continuum> {};

TEST_P(Table16, GivesItsDecisionThresholdAndDetectionLimit) {
  const Roi roi{kTable16First + 5, kTable16First + 24};
  const SpectrumWords words = Table16Spectrum();
  const ContinuumEstimate sides = EstimateContinuum(words, roi, SideRegions{5, 5, GetParam()});
  EXPECT_EQ(sides.leftCounts, 325u);
  EXPECT_EQ(sides.rightCounts, 226u);
  EXPECT_DOUBLE_EQ(sides.counts, 1102.0);

  // The example's w is Bq per count: a measurement of "1 s" without a time
  // uncertainty makes counts of the rate, and w converts them.
  NetModel model;
  model.sample = RegionMeasurement{10394, sides.counts, sides.variance, 1.0, 0.0};
  const Measurand activity =
      Evaluate(model, Conversion{kTable16Factor, 0.0}, LimitOptions{kTable16K, kTable16K});
  EXPECT_NEAR(activity.value, kTable16Factor * (10394 - 1102), 1e-12);
  EXPECT_NEAR(activity.limits.decisionThreshold / 0.232506, 1.0, 1e-3);
  ASSERT_TRUE(activity.limits.detectionLimit.has_value());
  EXPECT_NEAR(*activity.limits.detectionLimit / 0.471705, 1.0, 1e-3);
  EXPECT_TRUE(activity.aboveDecisionThreshold);
}

INSTANTIATE_TEST_SUITE_P(BothContinua, Table16,
                         ::testing::Values(Continuum::Flat, Continuum::Linear));

// ---- Currie (1968): a paired blank at alpha = beta = 5 % ----

struct CurrieCase {
  std::string name;
  double blank;  // B, counts
};

class CurrieForms : public ::testing::TestWithParam<CurrieCase> {};

TEST_P(CurrieForms, AreThoseOfAPairedBlank) {
  const double b = GetParam().blank;
  // A background spectrum of the sample's exposure holding B counts in the
  // ROI, and a sample at the null: sigma0^2 = 2B.
  NetModel model;
  model.sample = RegionMeasurement{b, 0, 0, 600, 0};
  model.blank = RegionMeasurement{b, 0, 0, 600, 0};
  EXPECT_DOUBLE_EQ(CurrieNullVariance(model), 2 * b);
  const CharacteristicLimits counts = CurrieLimits(CurrieNullVariance(model), DEFAULT_K, DEFAULT_K);
  const double k = DEFAULT_K;
  EXPECT_NEAR(counts.decisionThreshold, k * std::sqrt(2 * b), 1e-9);
  ASSERT_TRUE(counts.detectionLimit.has_value());
  EXPECT_NEAR(*counts.detectionLimit, k * k + 2 * k * std::sqrt(2 * b), 1e-9);
  // Currie's coefficients are these, rounded to the digits he gives.
  EXPECT_NEAR(counts.decisionThreshold, 2.33 * std::sqrt(b), 0.005 * std::sqrt(b) + 1e-12);
  EXPECT_NEAR(*counts.detectionLimit, 2.71 + 4.65 * std::sqrt(b), 0.005 * (1 + std::sqrt(b)));

  // As rates: the same limits over the exposure.
  const Measurand rate = Evaluate(model, Conversion{}, LimitOptions{k, k, LimitsMethod::Currie});
  EXPECT_NEAR(rate.limits.decisionThreshold * 600, counts.decisionThreshold, 1e-9);
  EXPECT_NEAR(*rate.limits.detectionLimit * 600, *counts.detectionLimit, 1e-9);
  // Without time or calibration uncertainty, ISO 11929 gives the same.
  const Measurand iso = Evaluate(model, Conversion{}, LimitOptions{k, k});
  EXPECT_NEAR(iso.limits.decisionThreshold, rate.limits.decisionThreshold, 1e-12);
  EXPECT_NEAR(*iso.limits.detectionLimit, *rate.limits.detectionLimit, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Blanks, CurrieForms,
                         ::testing::Values(CurrieCase{"None", 0}, CurrieCase{"Ten", 10},
                                           CurrieCase{"Hundred", 100},
                                           CurrieCase{"TenThousand", 1e4}),
                         CaseName());

TEST(CurrieForms, TakeUnequalQuantiles) {
  // L_D = L_C + kb sqrt(L_D + sigma0^2) with ka != kb.
  const double sigma2 = 400;
  const CharacteristicLimits limits = CurrieLimits(sigma2, 2.326, 1.282);
  EXPECT_NEAR(limits.decisionThreshold, 2.326 * 20, 1e-12);
  const double ld = *limits.detectionLimit;
  EXPECT_NEAR(ld, limits.decisionThreshold + 1.282 * std::sqrt(ld + sigma2), 1e-9);
}

// ---- ISO 11929: the iteration against the quadratic's root ----

struct QuadraticCase {
  std::string name;
  double a, b, c;  // u~^2(y) = a + b y + c y^2
  double kAlpha, kBeta;
};

class DetectionLimitIteration : public ::testing::TestWithParam<QuadraticCase> {};

TEST_P(DetectionLimitIteration, ReachesTheRoot) {
  const QuadraticCase& q = GetParam();
  const CharacteristicLimits limits =
      IsoLimits([&](double y) { return q.a + q.b * y + q.c * y * y; }, q.kAlpha, q.kBeta);
  const double ys = q.kAlpha * std::sqrt(q.a);
  EXPECT_NEAR(limits.decisionThreshold, ys, 1e-12 * (1 + ys));
  // (y - y*)^2 = kb^2 (a + b y + c y^2), the larger root.
  const double k2 = q.kBeta * q.kBeta;
  const double qa = 1 - k2 * q.c;
  const double qb = -(2 * ys + k2 * q.b);
  const double qc = ys * ys - k2 * q.a;
  const double root = (-qb + std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
  ASSERT_TRUE(limits.detectionLimit.has_value());
  EXPECT_NEAR(*limits.detectionLimit / root, 1.0, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Variances, DetectionLimitIteration,
    ::testing::Values(QuadraticCase{"CountsOnly", 3306, 1, 0, 1.645, 1.645},
                      QuadraticCase{"NoBackground", 0, 1, 0, 1.645, 1.645},
                      QuadraticCase{"RatesOfTenMinutes", 2e-3, 1.0 / 600, 0, 1.645, 1.645},
                      QuadraticCase{"CalibrationTenPercent", 3306, 1, 0.01, 1.645, 1.645},
                      QuadraticCase{"CalibrationNearTheEnd", 100, 1, 0.35, 1.645, 1.645},
                      QuadraticCase{"UnequalQuantiles", 500, 1, 0.001, 2.326, 1.282}),
    CaseName());

TEST(DetectionLimitIteration, FindsNoneWhenTheCalibrationIsTooUncertain) {
  // k u_rel(w) >= 1: u~ grows as fast as y / k, and no y satisfies the equation.
  const double urel = 1.0 / 1.645;
  const CharacteristicLimits limits =
      IsoLimits([&](double y) { return 100 + y + urel * urel * y * y; }, 1.645, 1.645);
  EXPECT_GT(limits.decisionThreshold, 0);
  EXPECT_FALSE(limits.detectionLimit.has_value());
}

// ---- side regions on continua of known sums ----

// A spectrum whose channel c holds a + s c counts exactly.
SpectrumWords Sloped(int a, int s) {
  SpectrumWords words{};
  words[0] = 600;
  for (int c = 1; c <= 256; ++c)
    words[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(a + s * c);
  return words;
}

double SumOfLine(int a, int s, const Roi& roi) {
  double sum = 0;
  for (int c = roi.first; c <= roi.last; ++c)
    sum += a + s * c;
  return sum;
}

struct SidesCase {
  std::string name;
  Roi roi;
  SideRegions sides;
};

class LinearContinuum : public ::testing::TestWithParam<SidesCase> {};

TEST_P(LinearContinuum, IsTheLineUnderTheRoi) {
  const SidesCase& p = GetParam();
  const ContinuumEstimate e = EstimateContinuum(Sloped(40, 3), p.roi, p.sides);
  EXPECT_NEAR(e.counts, SumOfLine(40, 3, p.roi), 1e-9);
  // Poisson: u^2 = c1^2 n1 + c2^2 n2, here with the coefficients of the line.
  const double width = p.roi.last - p.roi.first + 1;
  const double x1 = p.roi.first - (p.sides.left + 1) / 2.0;
  const double x2 = p.roi.last + (p.sides.right + 1) / 2.0;
  const double f = ((p.roi.first + p.roi.last) / 2.0 - x1) / (x2 - x1);
  const double c1 = width * (1 - f) / p.sides.left;
  const double c2 = width * f / p.sides.right;
  EXPECT_NEAR(e.variance, c1 * c1 * e.leftCounts + c2 * c2 * e.rightCounts, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, LinearContinuum,
    ::testing::Values(SidesCase{"EqualSides", {100, 119}, {5, 5, Continuum::Linear}},
                      SidesCase{"UnequalSides", {100, 119}, {3, 12, Continuum::Linear}},
                      SidesCase{"OneChannelRoi", {50, 50}, {1, 7, Continuum::Linear}},
                      SidesCase{"AtTheEnds", {2, 255}, {1, 1, Continuum::Linear}}),
    CaseName());

TEST(FlatContinuum, IsTheMeanOfTheSidesScaled) {
  const Roi roi{100, 119};
  const ContinuumEstimate e =
      EstimateContinuum(Sloped(40, 3), roi, SideRegions{3, 12, Continuum::Flat});
  const double n = e.leftCounts + e.rightCounts;
  EXPECT_DOUBLE_EQ(e.counts, 20.0 * n / 15.0);
  EXPECT_DOUBLE_EQ(e.variance, 20.0 * 20.0 * n / (15.0 * 15.0));
  // On a slope with unequal sides, the flat mean misses the line: the reason
  // linear is the default.
  EXPECT_GT(std::fabs(e.counts - SumOfLine(40, 3, roi)), 100.0);
  // One side alone is a flat level.
  const ContinuumEstimate right =
      EstimateContinuum(Sloped(40, 0), roi, SideRegions{0, 4, Continuum::Flat});
  EXPECT_DOUBLE_EQ(right.counts, 20.0 * 40.0);
}

struct SidesTextCase {
  std::string name;
  std::string text;
  bool ok;
  int left, right;
};

class SidesText : public ::testing::TestWithParam<SidesTextCase> {};

TEST_P(SidesText, IsOneWidthOrTwo) {
  std::string error;
  const std::optional<SideRegions> sides = ParseSides(GetParam().text, error);
  ASSERT_EQ(sides.has_value(), GetParam().ok) << error;
  if (sides) {
    EXPECT_EQ(sides->left, GetParam().left);
    EXPECT_EQ(sides->right, GetParam().right);
  } else {
    EXPECT_NE(error.find("--sides '" + GetParam().text + "'"), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, SidesText,
                         ::testing::Values(SidesTextCase{"One", "5", true, 5, 5},
                                           SidesTextCase{"Two", "3,12", true, 3, 12},
                                           SidesTextCase{"LeftOnly", "4,0", true, 4, 0},
                                           SidesTextCase{"Widest", "255", true, 255, 255},
                                           SidesTextCase{"TooWide", "256", false, 0, 0},
                                           SidesTextCase{"BothZero", "0,0", false, 0, 0},
                                           SidesTextCase{"Empty", "", false, 0, 0},
                                           SidesTextCase{"Negative", "-1", false, 0, 0},
                                           SidesTextCase{"Three", "1,2,3", false, 0, 0},
                                           SidesTextCase{"Fraction", "2.5", false, 0, 0}),
                         CaseName());

TEST(SidesCheck, KeepsTheSidesInsideTheSpectrum) {
  std::string error;
  EXPECT_TRUE(CheckSides(Roi{6, 251}, SideRegions{5, 5, Continuum::Linear}, error)) << error;
  EXPECT_FALSE(CheckSides(Roi{5, 20}, SideRegions{5, 5, Continuum::Linear}, error));
  EXPECT_EQ(error, "--sides: the left side region of 5 channels would begin before channel 1");
  EXPECT_FALSE(CheckSides(Roi{200, 252}, SideRegions{5, 5, Continuum::Linear}, error));
  EXPECT_EQ(error, "--sides: the right side region of 5 channels would end after channel 256");
  EXPECT_FALSE(CheckSides(Roi{20, 30}, SideRegions{0, 5, Continuum::Linear}, error));
  EXPECT_TRUE(CheckSides(Roi{20, 30}, SideRegions{0, 5, Continuum::Flat}, error)) << error;
}

}  // namespace
}  // namespace spectro::tool::test
