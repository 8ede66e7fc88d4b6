// The plot as a PNG file, decoded again with libpng: its size, the bars where
// their channels are and as tall as their counts, empty channels on the
// bottom line in either scale, the ROI markers, the scales' labels, and with a
// calibration the energy axis's ticks where their energies are.
#include <gtest/gtest.h>

#include <string>

#include "spectro_tool/plot_layout.h"
#include "spectro_tool/png_encode.h"
#include "spectro_tool/spectrum_plot.h"
#include "support/case_name.h"
#include "support/png_image.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

using spectro::test::ReadPng;
using spectro::test::RgbImage;

constexpr std::uint32_t kBackground = PLOT_PALETTE[PLOT_BACKGROUND];
constexpr std::uint32_t kBar = PLOT_PALETTE[PLOT_BAR];
constexpr std::uint32_t kRoiBar = PLOT_PALETTE[PLOT_ROI_BAR];
constexpr std::uint32_t kMarker = PLOT_PALETTE[PLOT_MARKER];
constexpr std::uint32_t kInk = PLOT_PALETTE[PLOT_INK];

// The plot written as a PNG file and read back.
RgbImage PlotPicture(const SpectrumWords& words, bool logScale, std::optional<Roi> roi = {},
                     std::optional<EnergyCalibration> calibration = {}) {
  PlotRequest request;
  request.name = "TEST.SPC";
  request.logScale = logScale;
  request.roi = roi;
  request.calibration = calibration;
  std::string png;
  EXPECT_TRUE(EncodePng(RenderPlot(words, request), PLOT_PALETTE, png));
  ScratchDirectory scratch;
  WriteBytes(scratch / "plot.png", png);
  const std::optional<RgbImage> image = ReadPng((scratch / "plot.png").string());
  EXPECT_TRUE(image.has_value());
  return image.value_or(RgbImage{});
}

std::uint32_t Pixel(const RgbImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

// Rows above the baseline in `column` that are `colour`, counted upwards from
// the baseline until the first row of another colour.
int RunUp(const RgbImage& image, int column, std::uint32_t colour) {
  int rows = 0;
  while (rows < PLOT_AREA_HEIGHT && Pixel(image, column, PLOT_BASELINE - 1 - rows) == colour)
    ++rows;
  return rows;
}

// Pixels of `colour` in a column of the bar area.
int CountInColumn(const RgbImage& image, int column, std::uint32_t colour) {
  int count = 0;
  for (int y = PLOT_AREA_TOP; y < PLOT_BASELINE; ++y)
    count += Pixel(image, column, y) == colour ? 1 : 0;
  return count;
}

// A spectrum of 1000 counts in channel 100 and 500 in channel 101, 10 in
// channel 1 and 1 in channel 256; exposure 60 s.
SpectrumWords PlotSpectrum() {
  SpectrumWords words{};
  words[0] = 60;
  words[1] = 10;
  words[100] = 1000;
  words[101] = 500;
  words[256] = 1;
  return words;
}

TEST(Plot, IsAPictureOfTheLayoutsSize) {
  const RgbImage image = PlotPicture(PlotSpectrum(), false);
  EXPECT_EQ(image.width, PLOT_IMAGE_WIDTH);
  EXPECT_EQ(image.height, PLOT_IMAGE_HEIGHT);
}

TEST(Plot, LinearBarsStandWhereTheirChannelsAreAsTallAsTheirCounts) {
  const RgbImage image = PlotPicture(PlotSpectrum(), false);
  // 1000 counts: the axis goes to 1000 in steps of 200, the bar is the whole area.
  for (int x = ChannelLeft(100); x < ChannelLeft(100) + PLOT_CHANNEL_PIXELS; ++x)
    EXPECT_EQ(RunUp(image, x, kBar), PLOT_AREA_HEIGHT) << "column " << x;
  EXPECT_EQ(RunUp(image, ChannelCentre(101), kBar), PLOT_AREA_HEIGHT / 2);
  EXPECT_EQ(RunUp(image, ChannelCentre(1), kBar), PLOT_AREA_HEIGHT / 100);
  // One count of 1000 is less than a row, and still shows.
  EXPECT_EQ(RunUp(image, ChannelCentre(256), kBar), 1);
  // Channels 100 and 101 lie side by side, 3 columns each, from channel 1's place.
  EXPECT_EQ(ChannelLeft(101) - ChannelLeft(100), PLOT_CHANNEL_PIXELS);
  EXPECT_EQ(Pixel(image, ChannelLeft(100) - 1, PLOT_BASELINE - 1), kBackground);
  EXPECT_EQ(CountInColumn(image, ChannelCentre(50), kBar), 0);
  // Nothing of a bar stands above its top.
  EXPECT_NE(Pixel(image, ChannelCentre(101), PLOT_BASELINE - 1 - PLOT_AREA_HEIGHT / 2), kBar);
  // The channel axis below the bars.
  EXPECT_EQ(Pixel(image, ChannelCentre(100), PLOT_BASELINE), kInk);
}

TEST(Plot, LogBarsRiseByDecadesAndEmptyChannelsStayOnTheBottomLine) {
  SpectrumWords words{};
  words[10] = 1000;  // three decades: the top of the axis
  words[20] = 10;    // one decade of three
  words[30] = 0;
  words[40] = 1;
  words[31] = 100;
  const RgbImage image = PlotPicture(words, true);
  EXPECT_EQ(RunUp(image, ChannelCentre(10), kBar), PLOT_AREA_HEIGHT);
  EXPECT_EQ(RunUp(image, ChannelCentre(20), kBar), (PLOT_AREA_HEIGHT + 1) / 3);
  EXPECT_EQ(RunUp(image, ChannelCentre(31), kBar), (2 * PLOT_AREA_HEIGHT + 1) / 3);
  EXPECT_EQ(RunUp(image, ChannelCentre(40), kBar), 1);
  for (int x = ChannelLeft(30); x < ChannelLeft(30) + PLOT_CHANNEL_PIXELS; ++x) {
    EXPECT_EQ(CountInColumn(image, x, kBar), 0) << "column " << x;
    EXPECT_EQ(Pixel(image, x, PLOT_BASELINE), kInk) << "column " << x;
  }
}

TEST(Plot, EmptySpectrumHasNoBarsOnEitherScale) {
  for (const bool logScale : {false, true}) {
    const RgbImage image = PlotPicture(SpectrumWords{}, logScale);
    for (int channel = 1; channel <= 256; ++channel)
      ASSERT_EQ(CountInColumn(image, ChannelCentre(channel), kBar), 0) << "channel " << channel;
  }
}

TEST(Plot, RoiMarkersStandAtBothChannelsOverTheBars) {
  const RgbImage image = PlotPicture(PlotSpectrum(), false, Roi{100, 140});
  EXPECT_EQ(CountInColumn(image, ChannelCentre(100), kMarker), PLOT_AREA_HEIGHT);
  EXPECT_EQ(CountInColumn(image, ChannelCentre(140), kMarker), PLOT_AREA_HEIGHT);
  int markerColumns = 0;
  for (int x = PLOT_AREA_LEFT; x < ChannelLeft(256) + PLOT_CHANNEL_PIXELS; ++x)
    markerColumns += CountInColumn(image, x, kMarker) > 0 ? 1 : 0;
  EXPECT_EQ(markerColumns, 2);
  // Bars between the markers are drawn in the ROI's colour, the others not.
  EXPECT_EQ(RunUp(image, ChannelLeft(101), kRoiBar), PLOT_AREA_HEIGHT / 2);
  EXPECT_EQ(RunUp(image, ChannelLeft(1), kBar), PLOT_AREA_HEIGHT / 100);
  EXPECT_EQ(CountInColumn(image, ChannelLeft(1), kRoiBar), 0);
}

TEST(Plot, WithoutRoiHasNoMarker) {
  const RgbImage image = PlotPicture(PlotSpectrum(), false);
  for (int x = 0; x < image.width; ++x)
    ASSERT_EQ(CountInColumn(image, x, kMarker), 0) << "column " << x;
}

TEST(Plot, RoiSumIsPrintedAboveThePlot) {
  // The ROI's text is the only thing in the marker colour outside the bar area.
  const RgbImage image = PlotPicture(PlotSpectrum(), false, Roi{100, 101});
  int textPixels = 0;
  for (int y = 0; y < PLOT_AREA_TOP - 8; ++y) {
    for (int x = 0; x < image.width; ++x)
      textPixels += Pixel(image, x, y) == kMarker ? 1 : 0;
  }
  EXPECT_GT(textPixels, 0);
  const RgbImage without = PlotPicture(PlotSpectrum(), false);
  EXPECT_GT(spectro::test::CountDifferentPixels(image, without), textPixels);
}

// ---- the energy axis ----

EnergyCalibration Terms(double a, double b, double c) {
  EnergyCalibration calibration;
  calibration.terms = {a, b, c};
  return calibration;
}

TEST(Plot, CalibratedHasEnergyTicksWhereTheirEnergiesAreAndNoneWithout) {
  // 3 keV per channel from 0: 300 keV is where channel 101 starts.
  const EnergyCalibration calibration = Terms(0, 3, 0);
  const RgbImage image = PlotPicture(PlotSpectrum(), false, std::nullopt, calibration);
  const std::vector<EnergyLabel> labels = EnergyLabels(calibration);
  ASSERT_EQ(labels.size(), 8u);
  EXPECT_EQ(labels[3].energy, 300);
  EXPECT_EQ(labels[3].column, ChannelLeft(101));
  for (const EnergyLabel& label : labels) {
    EXPECT_EQ(Pixel(image, label.column, PLOT_ENERGY_TICK_ROW), kInk) << label.text;
    EXPECT_EQ(Pixel(image, label.column + 5, PLOT_ENERGY_TICK_ROW), kBackground) << label.text;
  }
  const RgbImage plain = PlotPicture(PlotSpectrum(), false);
  for (int x = PLOT_AREA_LEFT; x < image.width; ++x)
    ASSERT_EQ(Pixel(plain, x, PLOT_ENERGY_TICK_ROW), kBackground) << "column " << x;
  // The bars stand where they stood.
  EXPECT_EQ(RunUp(image, ChannelCentre(100), kBar), PLOT_AREA_HEIGHT);
}

TEST(Plot, CalibratedRoiTellsItsEnergies) {
  const RgbImage plain = PlotPicture(PlotSpectrum(), false, Roi{100, 101});
  const RgbImage calibrated = PlotPicture(PlotSpectrum(), false, Roi{100, 101}, Terms(0, 3, 0));
  // The text goes on past where the uncalibrated one ends, in the marker colour.
  int beyond = 0;
  for (int y = 0; y < PLOT_AREA_TOP - 8; ++y) {
    for (int x = 8 + 8 * 24; x < calibrated.width; ++x)
      beyond +=
          (Pixel(calibrated, x, y) == kMarker ? 1 : 0) - (Pixel(plain, x, y) == kMarker ? 1 : 0);
  }
  EXPECT_GT(beyond, 0);
}

struct EnergyAxisCase {
  std::string name;
  double a, b, c;
  std::vector<std::string> texts;
};

class EnergyAxes : public ::testing::TestWithParam<EnergyAxisCase> {};

TEST_P(EnergyAxes, AreLabelledAtRoundEnergiesInOrder) {
  const EnergyCalibration calibration = Terms(GetParam().a, GetParam().b, GetParam().c);
  const std::vector<EnergyLabel> labels = EnergyLabels(calibration);
  std::vector<std::string> texts;
  for (const EnergyLabel& label : labels) {
    texts.push_back(label.text);
    EXPECT_GE(label.column, PLOT_AREA_LEFT);
    EXPECT_LE(label.column, PLOT_AREA_LEFT + 256 * PLOT_CHANNEL_PIXELS);
  }
  EXPECT_EQ(texts, GetParam().texts);
  for (std::size_t i = 1; i < labels.size(); ++i)
    EXPECT_GT(labels[i].column, labels[i - 1].column);
}

INSTANTIATE_TEST_SUITE_P(
    Calibrations, EnergyAxes,
    ::testing::Values(
        EnergyAxisCase{
            "ThreeKevPerChannel", 0, 3, 0, {"0", "100", "200", "300", "400", "500", "600", "700"}},
        EnergyAxisCase{
            "NegativeOffset", -20, 6, 0, {"0", "200", "400", "600", "800", "1000", "1200", "1400"}},
        EnergyAxisCase{"TinyGain", 0, 0.001, 0, {"0.00", "0.05", "0.10", "0.15", "0.20", "0.25"}},
        EnergyAxisCase{"Quadratic",
                       10,
                       1,
                       0.01,
                       {"100", "200", "300", "400", "500", "600", "700", "800", "900"}}),
    CaseName());

// ---- the scales ----

struct LinearCase {
  std::string name;
  std::uint16_t most;
  std::uint32_t top;
  std::uint32_t step;
};

class LinearScales : public ::testing::TestWithParam<LinearCase> {};

TEST_P(LinearScales, EndAtARoundNumber) {
  const CountScale scale = ChooseScale(GetParam().most, false);
  EXPECT_FALSE(scale.logarithmic);
  EXPECT_EQ(scale.top, GetParam().top);
  EXPECT_EQ(scale.step, GetParam().step);
  EXPECT_LE(scale.top / scale.step, 8u);
  EXPECT_GE(scale.top, GetParam().most);
}

INSTANTIATE_TEST_SUITE_P(Counts, LinearScales,
                         ::testing::Values(LinearCase{"Empty", 0, 1, 1}, LinearCase{"One", 1, 1, 1},
                                           LinearCase{"Eight", 8, 8, 1},
                                           LinearCase{"Nine", 9, 10, 2},
                                           LinearCase{"Thousand", 1000, 1000, 200},
                                           LinearCase{"JustOver", 1001, 1200, 200},
                                           LinearCase{"Largest", 65535, 70000, 10000}),
                         CaseName());

struct LogCase {
  std::string name;
  std::uint16_t most;
  int decades;
};

class LogScales : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogScales, EndAtADecade) {
  const CountScale scale = ChooseScale(GetParam().most, true);
  EXPECT_TRUE(scale.logarithmic);
  EXPECT_EQ(scale.decades, GetParam().decades);
  const std::vector<AxisLabel> labels = AxisLabels(scale);
  ASSERT_EQ(labels.size(), static_cast<std::size_t>(GetParam().decades + 1));
  EXPECT_EQ(labels.front().value, 1u);
  EXPECT_EQ(labels.front().height, 0);
  EXPECT_EQ(labels.back().height, PLOT_AREA_HEIGHT);
  for (std::size_t i = 1; i < labels.size(); ++i)
    EXPECT_EQ(labels[i].value, labels[i - 1].value * 10);
}

INSTANTIATE_TEST_SUITE_P(Counts, LogScales,
                         ::testing::Values(LogCase{"Empty", 0, 1}, LogCase{"Ten", 10, 1},
                                           LogCase{"Eleven", 11, 2}, LogCase{"Thousand", 1000, 3},
                                           LogCase{"Largest", 65535, 5}),
                         CaseName());

struct HeightCase {
  std::string name;
  std::uint16_t counts;
  bool logScale;
  int height;
};

class BarHeights : public ::testing::TestWithParam<HeightCase> {};

TEST_P(BarHeights, OnAScaleOfAThousand) {
  const CountScale scale = ChooseScale(1000, GetParam().logScale);
  EXPECT_EQ(BarHeight(GetParam().counts, scale), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, BarHeights,
    ::testing::Values(HeightCase{"LinearEmpty", 0, false, 0}, HeightCase{"LinearOne", 1, false, 1},
                      HeightCase{"LinearHalf", 500, false, 200},
                      HeightCase{"LinearRoundsToNearest", 501, false, 200},
                      HeightCase{"LinearRoundsUp", 502, false, 201},
                      HeightCase{"LinearFull", 1000, false, 400},
                      HeightCase{"LogEmpty", 0, true, 0}, HeightCase{"LogOne", 1, true, 1},
                      HeightCase{"LogTen", 10, true, 133}, HeightCase{"LogHundred", 100, true, 267},
                      HeightCase{"LogFull", 1000, true, 400}),
    CaseName());

}  // namespace
}  // namespace spectro::tool::test
