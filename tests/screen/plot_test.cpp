#include "screen/plot.h"
#include "state/instrumentation.h"

#include <gtest/gtest.h>

#include "console/framebuffer.h"
#include "screen/layout.h"
#include "screen/markers.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

// A started program: the screen drawn, the shared state at its start-up values.
class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }
};

// Height of the yellow bar in a column, checking that it stands on the baseline
// with nothing but blue above it.
int BarHeightOnScreen(int channel) {
  const int x = ChannelColumn(channel);
  int y = PLOT_BASELINE;
  while (y >= PLOT_TOP_ROW && PixelAt(x, y) == YELLOW)
    --y;
  for (int above = y; above >= PLOT_TOP_ROW; --above) {
    EXPECT_EQ(PixelAt(x, above), BLUE) << "column " << x << " row " << above;
  }
  return PLOT_BASELINE - y - 1;  // -1: a bar of height 0 is one pixel
}

bool ColumnIs(int x, Colour colour) {
  for (int y = PLOT_TOP_ROW; y <= PLOT_BASELINE; ++y) {
    if (PixelAt(x, y) != colour) return false;
  }
  return true;
}

TEST_F(PlotTest, StartupShowsEmptyBarsAndBothMarkerLines) {
  for (int c = 2; c <= 255; ++c)
    ASSERT_EQ(BarHeightOnScreen(c), 0) << c;
  EXPECT_TRUE(ColumnIs(64, LIGHT_MAGENTA));
  EXPECT_TRUE(ColumnIs(574, LIGHT_GREEN));
  EXPECT_TRUE(ColumnIs(67, BLUE)) << "one blue column between two bars";
  EXPECT_EQ(zoomField.caption, ShortString("Zoom=   1"));
  EXPECT_EQ(mark1Field.caption, ShortString("Mark1=    1"));
  EXPECT_EQ(mark2Field.caption, ShortString("Mark2=  256"));
  EXPECT_EQ(count1Field.caption, ShortString("Count1=    0"));
  EXPECT_EQ(count2Field.caption, ShortString("Count2=    0"));
  EXPECT_EQ(sumField.caption, ShortString("Sum=       0"));
  EXPECT_EQ(exposField.caption, ShortString("Expos=     0"));
}

struct BarCase {
  const char* name;
  std::int16_t zoomDivisor;
  std::uint16_t count;
  int height;
};

class BarHeightTest : public PlotTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarHeightTest, CountOverZoomClampedAt255) {
  zoom = GetParam().zoomDivisor;
  spectrum[100] = GetParam().count;
  spectrum[2] = GetParam().count;  // the first bar, at x = 66
  RedrawSpectrum();
  EXPECT_EQ(BarHeightOnScreen(100), GetParam().height);
  EXPECT_EQ(BarHeightOnScreen(2), GetParam().height);
  EXPECT_EQ(barHeight[100], GetParam().height);
  EXPECT_EQ(drawnHeight[100], GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, BarHeightTest,
    ::testing::Values(BarCase{"Empty", 1, 0, 0}, BarCase{"Zoom1", 1, 100, 100},
                      BarCase{"Zoom1Full", 1, 255, 255}, BarCase{"Zoom1Clamped", 1, 300, 255},
                      BarCase{"Zoom1Max", 1, 65535, 255}, BarCase{"Zoom8", 8, 1000, 125},
                      BarCase{"Zoom256Below", 256, 255, 0}, BarCase{"Zoom256", 256, 512, 2},
                      BarCase{"Zoom256Max", 256, 65535, 255}),
    CaseName());

TEST_F(PlotTest, BarsShrinkAsWellAsGrow) {
  spectrum[50] = 200;
  RedrawSpectrum();
  spectrum[50] = 30;
  RedrawSpectrum();
  EXPECT_EQ(BarHeightOnScreen(50), 30);
}

TEST_F(PlotTest, NothingChangedDrawsNothing) {
  marker1 = 5;  // off channel 1, whose marker is redrawn every time
  DrawMarkers();
  const auto before = drawCounts.Total();
  RedrawSpectrum();
  EXPECT_EQ(drawCounts.Total(), before);
}

TEST_F(PlotTest, MarkerOnChannelOneIsDrawnAtEveryCall) {
  const auto before = drawCounts;
  RedrawSpectrum();
  EXPECT_EQ(drawCounts.lines - before.lines, 3u) << "erase, the bar pixel, the line";
  EXPECT_EQ(drawCounts.Total() - before.Total(), 3u);
  EXPECT_TRUE(ColumnIs(64, LIGHT_MAGENTA));
}

TEST_F(PlotTest, OneChangedChannelDrawsItsTwoLines) {
  marker1 = 5;
  DrawMarkers();
  spectrum[77] = 40;
  const auto before = drawCounts;
  RedrawSpectrum();
  EXPECT_EQ(drawCounts.lines - before.lines, 2u);
  // And the count2/sum fields do not change: only channel 77 moved.
  EXPECT_EQ(drawCounts.fills - before.fills, 1u) << "the sum field alone";
  EXPECT_EQ(sumField.caption, ShortString("Sum=      40"));
}

TEST_F(PlotTest, MarkerLineStaysWholeOverAChangingBarAndTheBarAppearsWhenItLeaves) {
  marker1Active = true;
  MoveMarkers(99);  // marker 1 on channel 100
  spectrum[100] = 150;
  RedrawSpectrum();
  EXPECT_TRUE(ColumnIs(ChannelColumn(100), LIGHT_MAGENTA));
  spectrum[100] = 90;  // changes again under the line
  RedrawSpectrum();
  MoveMarkers(1);
  EXPECT_EQ(BarHeightOnScreen(100), 90);
  EXPECT_TRUE(ColumnIs(ChannelColumn(101), LIGHT_MAGENTA));
  EXPECT_EQ(count1Field.caption, ShortString("Count1=    0"));
}

TEST_F(PlotTest, MarkerLeavingASharedColumnLeavesTheOtherLine) {
  spectrum[100] = 30;
  spectrum[90] = 20;
  RedrawSpectrum();
  marker1 = marker2 = 100;
  DrawMarkers();
  ASSERT_TRUE(ColumnIs(ChannelColumn(100), LIGHT_GREEN)) << "marker 2 on top";

  marker1Active = true;
  MoveMarkers(-10);  // marker 1 alone to 90: marker 2 keeps its line
  EXPECT_TRUE(ColumnIs(ChannelColumn(100), LIGHT_GREEN));
  EXPECT_TRUE(ColumnIs(ChannelColumn(90), LIGHT_MAGENTA));

  marker1Active = false;
  marker2Active = true;
  MoveMarkers(-10);  // marker 2 onto marker 1; the bar of 100 comes back
  EXPECT_EQ(BarHeightOnScreen(100), 30);
  EXPECT_TRUE(ColumnIs(ChannelColumn(90), LIGHT_GREEN));
  MoveMarkers(5);  // marker 2 leaves again: marker 1's line comes back
  EXPECT_TRUE(ColumnIs(ChannelColumn(90), LIGHT_MAGENTA));
  EXPECT_TRUE(ColumnIs(ChannelColumn(95), LIGHT_GREEN));
}

TEST_F(PlotTest, ReadoutsForSumAndSaturatedCounts) {
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    spectrum[c] = 65535;
  spectrum[0] = 65535;
  RedrawSpectrum();
  EXPECT_EQ(sumField.caption, ShortString("Sum=16776960"));
  EXPECT_EQ(count1Field.caption, ShortString("Count1=65535"));
  EXPECT_EQ(exposField.caption, ShortString("Expos= 65535"));

  marker1Active = marker2Active = true;
  MoveMarkers(-2000);  // both on channel 1
  spectrum[1] = 7;
  RedrawSpectrum();
  EXPECT_EQ(count1Field.caption, ShortString("Count1=    7"));
  EXPECT_EQ(count2Field.caption, ShortString("Count2=    7"));
  EXPECT_EQ(sumField.caption, ShortString("Sum=       7"));
}

}  // namespace
}  // namespace spectro::test
