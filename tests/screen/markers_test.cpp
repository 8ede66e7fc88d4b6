#include "screen/markers.h"

#include <gtest/gtest.h>

#include "console/framebuffer.h"
#include "screen/layout.h"
#include "screen/plot.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

using headless::ScheduleExtendedKey;

class MarkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }
};

struct MoveCase {
  const char* name;
  bool active1, active2;
  std::int16_t marker1Before, marker2Before, delta;
  std::int16_t marker1After, marker2After;
};

class MoveMarkersTest : public MarkersTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveMarkersTest, ClampsAndNeverCrosses) {
  const MoveCase& c = GetParam();
  marker1 = c.marker1Before;
  marker2 = c.marker2Before;
  marker1Active = c.active1;
  marker2Active = c.active2;
  MoveMarkers(c.delta);
  EXPECT_EQ(marker1, c.marker1After);
  EXPECT_EQ(marker2, c.marker2After);
  EXPECT_EQ(marker1Drawn, marker1);
  EXPECT_EQ(marker2Drawn, marker2);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveMarkersTest,
    ::testing::Values(MoveCase{"NoneActive", false, false, 1, 256, 1, 1, 256},
                      MoveCase{"NoneActiveHome", false, false, 40, 50, -2000, 40, 50},
                      MoveCase{"FirstRight", true, false, 10, 20, 1, 11, 20},
                      MoveCase{"FirstEndStopsOnSecond", true, false, 10, 100, 2000, 100, 100},
                      MoveCase{"SecondHomeStopsOnFirst", false, true, 50, 200, -2000, 50, 50},
                      MoveCase{"BothRightAtTheEnd", true, true, 1, 256, 1, 2, 256},
                      MoveCase{"BothHome", true, true, 10, 20, -2000, 1, 1},
                      MoveCase{"BothEnd", true, true, 10, 20, 2000, 256, 256},
                      MoveCase{"BothLeftPastTheStart", true, true, 30, 40, -50, 1, 1},
                      MoveCase{"CtrlLeftFrom30", true, false, 30, 200, -50, 1, 200},
                      MoveCase{"CtrlRightFrom230", false, true, 30, 230, 50, 30, 256},
                      MoveCase{"SameChannelFirstRight", true, false, 100, 100, 1, 100, 100},
                      MoveCase{"SameChannelFirstLeft", true, false, 100, 100, -1, 99, 100},
                      MoveCase{"SameChannelSecondLeft", false, true, 100, 100, -1, 100, 100},
                      MoveCase{"SameChannelSecondRight", false, true, 100, 100, 1, 100, 101}),
    CaseName());

TEST_F(MarkersTest, ZoomStaysWithinItsRange) {
  ZoomIn();
  EXPECT_EQ(zoom, 1);
  for (int i = 0; i < 12; ++i)
    ZoomOut();
  EXPECT_EQ(zoom, 256);
  EXPECT_EQ(zoomField.caption, ShortString("Zoom= 256"));
  ZoomIn();
  EXPECT_EQ(zoom, 128);
}

TEST_F(MarkersTest, ToggleShowsTheButtonPressedWhileActive) {
  ToggleMarker1();
  EXPECT_TRUE(marker1Active);
  EXPECT_TRUE(mark1Button.pressed);
  EXPECT_EQ(PixelAt(40 - 32, 338 - 5), YELLOW);
  ToggleMarker1();
  EXPECT_FALSE(marker1Active);
  EXPECT_FALSE(mark1Button.pressed);
  EXPECT_EQ(PixelAt(40 - 32, 338 - 5), LIGHT_GREY);
}

// F1, End, F2, Home and the arrows, as an operator presses them.
TEST(MarkerKeys, MoveTheLinesAndTheReadouts) {
  LoadProgram();
  headless::Millis t = 1000;
  ScheduleExtendedKey(t += 100, SCAN_F1);          // marker 1 follows
  ScheduleExtendedKey(t += 100, SCAN_END);         // up to marker 2: 256
  ScheduleExtendedKey(t += 100, SCAN_F1);          // stops following
  ScheduleExtendedKey(t += 100, SCAN_F2);          // marker 2 follows
  ScheduleExtendedKey(t += 100, SCAN_HOME);        // down to marker 1: 256
  ScheduleExtendedKey(t += 100, SCAN_F1);          // both follow
  ScheduleExtendedKey(t += 100, SCAN_HOME);        // both to 1
  ScheduleExtendedKey(t += 100, SCAN_CTRL_RIGHT);  // 51, 51
  ScheduleExtendedKey(t += 100, SCAN_RIGHT);       // 52, 52
  ScheduleExtendedKey(t += 100, SCAN_F1);          // marker 2 alone
  ScheduleExtendedKey(t += 100, SCAN_RIGHT);       // 52, 53
  ScheduleExtendedKey(t += 100, SCAN_LEFT);        // 52, 52
  ScheduleExtendedKey(t += 100, SCAN_LEFT);        // stays: may not pass marker 1
  ScheduleExtendedKey(t += 100, SCAN_DOWN);        // zoom 2
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);

  EXPECT_EQ(marker1, 52);
  EXPECT_EQ(marker2, 52);
  EXPECT_FALSE(marker1Active);
  EXPECT_TRUE(marker2Active);
  EXPECT_EQ(mark1Field.caption, ShortString("Mark1=   52"));
  EXPECT_EQ(mark2Field.caption, ShortString("Mark2=   52"));
  EXPECT_EQ(zoomField.caption, ShortString("Zoom=   2"));
  auto column = [](int channel, Colour colour) {
    for (int y = PLOT_TOP_ROW; y <= PLOT_BASELINE; ++y) {
      if (PixelAt(ChannelColumn(channel), y) != colour) return false;
    }
    return true;
  };
  EXPECT_TRUE(column(52, LIGHT_GREEN));
  EXPECT_FALSE(column(53, LIGHT_GREEN));
  EXPECT_FALSE(column(256, LIGHT_GREEN));
  EXPECT_FALSE(column(1, LIGHT_MAGENTA));
  EXPECT_EQ(CountBeeps(), 0);
}

}  // namespace
}  // namespace spectro::test
