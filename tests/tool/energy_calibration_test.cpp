// The energy calibration that --calibration and --peak give: the numbers they
// take, the channel positions they mean (channel c from x = c - 1 to x = c,
// its number standing for its middle), the least-squares fit of the peaks,
// the refusal of a calibration that does not rise, and the position of an
// energy found back.
#include "spectro_tool/energy_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "spectro_tool/decimal_text.h"
#include "support/case_name.h"

namespace spectro::tool::test {
namespace {

// ---- decimal numbers ----

struct DecimalCase {
  std::string name;
  std::string text;
  bool ok;
  double value;
};

class Decimals : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(Decimals, AreReadAsTypedOrRefused) {
  double value = -99;
  EXPECT_EQ(ParseDecimal(GetParam().text, value), GetParam().ok) << GetParam().text;
  EXPECT_EQ(value, GetParam().ok ? GetParam().value : -99);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Decimals,
    ::testing::Values(
        DecimalCase{"Whole", "3", true, 3}, DecimalCase{"Negative", "-1.5", true, -1.5},
        DecimalCase{"Plus", "+0.25", true, 0.25}, DecimalCase{"LeadingPoint", ".5", true, 0.5},
        DecimalCase{"TrailingPoint", "7.", true, 7},
        DecimalCase{"Exponent", "2.9e-3", true, 0.0029},
        DecimalCase{"CapitalExponent", "1E2", true, 100}, DecimalCase{"Empty", "", false, 0},
        DecimalCase{"Blank", " 3", false, 0}, DecimalCase{"TrailingBlank", "3 ", false, 0},
        DecimalCase{"PointOnly", ".", false, 0}, DecimalCase{"TwoSigns", "+-3", false, 0},
        DecimalCase{"ExponentWithoutDigits", "1e", false, 0}, DecimalCase{"Hex", "0x10", false, 0},
        DecimalCase{"Infinity", "inf", false, 0}, DecimalCase{"NotANumber", "nan", false, 0},
        DecimalCase{"TooLarge", "1e400", false, 0}, DecimalCase{"DecimalComma", "1,5", false, 0}),
    CaseName());

TEST(Decimals, AreWrittenShortestAndReadBackExactly) {
  EXPECT_EQ(ShortestDecimal(3), "3");
  EXPECT_EQ(ShortestDecimal(0.25), "0.25");
  EXPECT_EQ(ShortestDecimal(-0.0), "0");
  EXPECT_EQ(FixedDecimal(661.66, 1), "661.7");
  EXPECT_EQ(FixedDecimal(-0.04, 1), "0.0");
  for (const double value : {0.1 + 0.2, 1.0 / 3, -12345.678901234567, 1e-300, 6.02e23}) {
    double back = 0;
    ASSERT_TRUE(ParseDecimal(ShortestDecimal(value), back)) << ShortestDecimal(value);
    EXPECT_EQ(back, value);
  }
}

// ---- --calibration ----

struct CoefficientCase {
  std::string name;
  std::string text;
  std::vector<double> terms;  // empty: refused with `error`
  std::string error;
};

class Coefficients : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(Coefficients, GiveTheTermsOrAReason) {
  std::string error;
  const std::optional<EnergyCalibration> calibration = ParseCoefficients(GetParam().text, error);
  if (GetParam().terms.empty()) {
    EXPECT_FALSE(calibration.has_value());
    EXPECT_EQ(error, GetParam().error);
    return;
  }
  ASSERT_TRUE(calibration.has_value()) << error;
  const std::vector<double> terms(calibration->terms.begin(), calibration->terms.end());
  EXPECT_EQ(terms, GetParam().terms);
  EXPECT_EQ(calibration->origin, "given as --calibration " + GetParam().text);
}

const std::string kNotCoefficients =
    " is not A,B or A,B,C: two or three decimal numbers, keV at the start of channel 1, keV per "
    "channel and keV per channel squared";
const std::string kFalls =
    ": the energy must rise from the start of channel 1 to the end of channel 256";
const std::string kFlatInDoubles =
    ": the energy must rise from each channel edge to the next as a double holds it (about 16 "
    "significant digits, at most 1.8e308 keV)";

INSTANTIATE_TEST_SUITE_P(
    Texts, Coefficients,
    ::testing::Values(
        CoefficientCase{"Linear", "0,3", {0, 3, 0}, ""},
        CoefficientCase{"Quadratic", "-12.5,2.75,0.0015", {-12.5, 2.75, 0.0015}, ""},
        // dE/dx = 3 - 2 * 0.005 * x is still 0.44 at x = 256.
        CoefficientCase{"BendingButRising", "0,3,-0.005", {0, 3, -0.005}, ""},
        CoefficientCase{"OneTerm",
                        "3",
                        {},
                        "--calibration '3' is not A,B or A,B,C: the gain B "
                        "is missing"},
        CoefficientCase{"FourTerms", "0,3,0,1", {}, "--calibration '0,3,0,1'" + kNotCoefficients},
        CoefficientCase{"Empty", "", {}, "--calibration ''" + kNotCoefficients},
        CoefficientCase{"EmptyTerm", "0,,3", {}, "--calibration '0,,3'" + kNotCoefficients},
        CoefficientCase{"Blank", "0, 3", {}, "--calibration '0, 3'" + kNotCoefficients},
        CoefficientCase{"Words", "a,b", {}, "--calibration 'a,b'" + kNotCoefficients},
        CoefficientCase{"Falling", "3000,-3", {}, "--calibration '3000,-3'" + kFalls},
        CoefficientCase{"Flat", "5,0", {}, "--calibration '5,0'" + kFalls},
        // dE/dx = 3 - 2 * 0.01 * x turns negative at x = 150.
        CoefficientCase{"TurningDown", "0,3,-0.01", {}, "--calibration '0,3,-0.01'" + kFalls},
        // Rising in exact arithmetic, but not in the doubles the tool computes with.
        CoefficientCase{
            "Overflowing", "0,1e308,1e308", {}, "--calibration '0,1e308,1e308'" + kFlatInDoubles},
        CoefficientCase{
            "GainLostInTheOffset", "1,1e-300", {}, "--calibration '1,1e-300'" + kFlatInDoubles},
        CoefficientCase{
            "OffsetSwallowsTheGain", "1e308,1", {}, "--calibration '1e308,1'" + kFlatInDoubles},
        CoefficientCase{"CurveLostInTheOffset",
                        "1e20,1e-300,1e-300",
                        {},
                        "--calibration '1e20,1e-300,1e-300'" + kFlatInDoubles},
        CoefficientCase{"SpanBeyondADouble",
                        "-1e308,1e306",
                        {},
                        "--calibration '-1e308,1e306'" + kFlatInDoubles},
        CoefficientCase{"TinyButRising", "0,1e-300", {0, 1e-300, 0}, ""},
        CoefficientCase{"HugeButRising", "-1e307,1e305", {-1e307, 1e305, 0}, ""}),
    CaseName());

TEST(Coefficients, GiveTheEnergyAtEachChannelPosition) {
  std::string error;
  const EnergyCalibration calibration = ParseCoefficients("-1.5,3,0.25", error).value();
  EXPECT_EQ(EnergyAt(calibration, 0), -1.5);       // channel 1 starts
  EXPECT_EQ(EnergyAt(calibration, 2), 5.5);        // channel 3 starts
  EXPECT_EQ(EnergyAt(calibration, 256), 17150.5);  // channel 256 ends
}

// ---- --peak ----

struct PeakCase {
  std::string name;
  std::string text;
  bool ok;
  double channel;
  double energy;
  std::string error;
};

class Peaks : public ::testing::TestWithParam<PeakCase> {};

TEST_P(Peaks, AreAChannelAndAnEnergy) {
  std::string error;
  const std::optional<CalibrationPeak> peak = ParsePeak(GetParam().text, error);
  ASSERT_EQ(peak.has_value(), GetParam().ok) << error;
  if (peak) {
    EXPECT_EQ(peak->channel, GetParam().channel);
    EXPECT_EQ(peak->energy, GetParam().energy);
  } else {
    EXPECT_EQ(error, GetParam().error);
  }
}

const std::string kNotPeak =
    " is not CHANNEL=KEV, a channel and its energy in keV as decimal numbers";

INSTANTIATE_TEST_SUITE_P(
    Texts, Peaks,
    ::testing::Values(
        PeakCase{"Whole", "118=661.7", true, 118, 661.7, ""},
        PeakCase{"Centroid", "117.6=661.66", true, 117.6, 661.66, ""},
        PeakCase{"FirstChannel", "1=0", true, 1, 0, ""},
        PeakCase{"LastChannel", "256=3000", true, 256, 3000, ""},
        PeakCase{"BelowTheFirst", "0.5=10", false, 0, 0,
                 "--peak '0.5=10': channels run from 1 to 256"},
        PeakCase{"PastTheLast", "257=10", false, 0, 0,
                 "--peak '257=10': channels run from 1 to 256"},
        PeakCase{"NegativeEnergy", "10=-1", false, 0, 0, "--peak '10=-1': the energy is negative"},
        PeakCase{"NoEquals", "118:661.7", false, 0, 0, "--peak '118:661.7'" + kNotPeak},
        PeakCase{"NoEnergy", "118=", false, 0, 0, "--peak '118='" + kNotPeak},
        PeakCase{"Unit", "118=661.7keV", false, 0, 0, "--peak '118=661.7keV'" + kNotPeak}),
    CaseName());

TEST(PeakFit, TwoPeaksGiveTheLineThroughTheMiddlesOfTheirChannels) {
  // 3 keV per channel from 0: channel 1's middle, x = 0.5, is at 1.5 keV.
  std::string error;
  const EnergyCalibration calibration = FitPeaks({{1, 1.5}, {3, 7.5}}, error).value();
  EXPECT_NEAR(calibration.terms[0], 0, 1e-12);
  EXPECT_NEAR(calibration.terms[1], 3, 1e-12);
  EXPECT_EQ(calibration.terms[2], 0);
  EXPECT_EQ(calibration.origin, "fitted to the peaks 1=1.5 keV, 3=7.5 keV");
}

TEST(PeakFit, ThreePeaksGiveTheParabolaThroughThem) {
  EnergyCalibration truth;
  truth.terms = {-12.5, 2.75, 0.0015};
  std::vector<CalibrationPeak> peaks;
  for (const double channel : {20.0, 118.4, 240.0})
    peaks.push_back({channel, EnergyAt(truth, channel - 0.5)});
  std::string error;
  const EnergyCalibration calibration = FitPeaks(peaks, error).value();
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(calibration.terms[i], truth.terms[i], 1e-9 * std::max(1.0, truth.terms[i]));
}

TEST(PeakFit, MorePeaksAreFittedByLeastSquares) {
  // The residuals of a least-squares parabola are orthogonal to 1, x and x²,
  // and the fit is the one that the exact points would give without their noise.
  const std::vector<CalibrationPeak> peaks = {{10, 30.2},   {50, 150.9},  {100, 301.1},
                                              {150, 449.0}, {200, 602.3}, {250, 748.8}};
  std::string error;
  const EnergyCalibration calibration = FitPeaks(peaks, error).value();
  for (int power = 0; power <= 2; ++power) {
    double sum = 0;
    for (const CalibrationPeak& peak : peaks) {
      const double x = peak.channel - 0.5;
      sum += (peak.energy - EnergyAt(calibration, x)) * std::pow(x, power);
    }
    EXPECT_NEAR(sum, 0, 1e-6 * std::pow(256.0, power)) << "x^" << power;
  }
  EXPECT_NEAR(calibration.terms[1], 3, 0.05);
}

struct BadFitCase {
  std::string name;
  std::vector<CalibrationPeak> peaks;
  std::string error;
};

class BadPeakFits : public ::testing::TestWithParam<BadFitCase> {};

TEST_P(BadPeakFits, AreRefusedWithTheReason) {
  std::string error;
  EXPECT_FALSE(FitPeaks(GetParam().peaks, error).has_value());
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Peaks, BadPeakFits,
    ::testing::Values(
        BadFitCase{"OnePeak",
                   {{118, 661.7}},
                   "--peak: two peaks in two different channels are needed for a line"},
        BadFitCase{"TwoInOneChannel",
                   {{118, 661.7}, {118, 662}},
                   "--peak: two peaks in two different channels are needed for a line"},
        BadFitCase{"ThreeInTwoChannels",
                   {{118, 661.7}, {118, 662}, {200, 1173.2}},
                   "--peak: three or more peaks need three different channels for a parabola"},
        BadFitCase{"EnergiesInTheWrongOrder",
                   {{118, 1173.2}, {200, 661.7}},
                   "--peak: the fit of the peaks falls somewhere; the energy must rise from the "
                   "start of channel 1 to the end of channel 256 (are the peaks' channels and "
                   "energies in the same order?)"}),
    CaseName());

// ---- an energy's position ----

TEST(Positions, FindTheChannelPositionOfAnEnergyAndStopAtTheEnds) {
  std::string error;
  const EnergyCalibration calibration = ParseCoefficients("-12.5,2.75,0.0015", error).value();
  for (const double x : {0.0, 0.5, 117.25, 200.0, 255.999, 256.0})
    EXPECT_NEAR(PositionOf(calibration, EnergyAt(calibration, x)), x, 1e-9);
  EXPECT_EQ(PositionOf(calibration, -1000), 0);
  EXPECT_EQ(PositionOf(calibration, 1e6), 256);
}

}  // namespace
}  // namespace spectro::tool::test
