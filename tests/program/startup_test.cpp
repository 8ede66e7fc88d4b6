// The program started in-process: the screen it draws, the failure path, and
// the key loop's answers to keys without an operation.
#include <gtest/gtest.h>

#include <vector>

#include "console/framebuffer.h"
#include "program/program.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

using headless::ScheduleExtendedKey;
using headless::ScheduleKey;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadProgram(); }
};

struct PanelPlace {
  const char* name;
  const Panel* panel;
  int centerX, centerY, halfWidth, halfHeight;
  Colour fill;
  Colour text;  // BLACK: the caption is blank
};

class StartupScreenTest : public StartupTest, public ::testing::WithParamInterface<PanelPlace> {};

TEST_P(StartupScreenTest, PanelStandsInItsPlace) {
  ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const PanelPlace& p = GetParam();
  const int left = p.centerX - p.halfWidth;
  const int right = p.centerX + p.halfWidth;
  const int top = p.centerY - p.halfHeight;
  const int bottom = p.centerY + p.halfHeight;
  EXPECT_EQ(PixelAt(left, top), p.fill);
  EXPECT_EQ(PixelAt(right, bottom), p.fill);
  EXPECT_EQ(PixelAt(left - 1, top), BROWN);
  EXPECT_EQ(PixelAt(left - 4, top - 2), BROWN);
  EXPECT_EQ(PixelAt(right + 4, bottom + 2), BROWN);
  EXPECT_NE(PixelAt(right + 5, bottom + 2), BROWN) << "frame is 4 pixels wider each side";

  int textPixels = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x)
      textPixels += PixelAt(x, y) == p.text;
  }
  if (p.text == BLACK) {
    EXPECT_EQ(textPixels, 0);
  } else {
    EXPECT_GT(textPixels, 0);
  }
  EXPECT_EQ(p.panel->centerX, p.centerX);
  EXPECT_EQ(p.panel->halfWidth, p.halfWidth);
  EXPECT_FALSE(p.panel->pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, StartupScreenTest,
    ::testing::Values(PanelPlace{"mark1Button", &mark1Button, 40, 338, 32, 5, LIGHT_GREY, RED},
                      PanelPlace{"mark2Button", &mark2Button, 117, 338, 32, 5, LIGHT_GREY, RED},
                      PanelPlace{"measButton", &measButton, 194, 338, 32, 5, LIGHT_GREY, RED},
                      PanelPlace{"loadSpcButton", &loadSpcButton, 271, 338, 32, 5, LIGHT_GREY, RED},
                      PanelPlace{"saveSpcButton", &saveSpcButton, 348, 338, 32, 5, LIGHT_GREY, RED},
                      PanelPlace{"loadDatButton", &loadDatButton, 425, 338, 32, 5, LIGHT_GREY, RED},
                      PanelPlace{"saveDatButton", &saveDatButton, 502, 338, 32, 5, LIGHT_GREY, RED},
                      PanelPlace{"readoutButton", &readoutButton, 580, 338, 32, 5, LIGHT_GREY, RED},
                      PanelPlace{"count1Field", &count1Field, 64, 298, 50, 5, DARK_GREY, BLACK},
                      PanelPlace{"count2Field", &count2Field, 192, 298, 50, 5, DARK_GREY, BLACK},
                      PanelPlace{"sumField", &sumField, 320, 298, 50, 5, DARK_GREY, BLACK},
                      PanelPlace{"sensButton", &sensButton, 450, 298, 50, 5, LIGHT_GREY, RED},
                      PanelPlace{"messageLine", &messageLine, 512, 318, 114, 5, GREEN, BLACK},
                      PanelPlace{"zoomField", &zoomField, 576, 298, 50, 5, BLUE, BLACK},
                      PanelPlace{"mark1Field", &mark1Field, 64, 318, 50, 5, DARK_GREY, BLACK},
                      PanelPlace{"mark2Field", &mark2Field, 192, 318, 50, 5, DARK_GREY, BLACK},
                      PanelPlace{"exposField", &exposField, 320, 318, 50, 5, DARK_GREY, BLACK}),
    CaseName());

TEST_F(StartupTest, BackgroundTitleAndPlotFrame) {
  ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  // Light grey checker over the whole screen, in screen phase.
  EXPECT_EQ(PixelAt(0, 0), LIGHT_GREY);
  EXPECT_EQ(PixelAt(1, 0), BLACK);
  EXPECT_EQ(PixelAt(0, 1), BLACK);
  EXPECT_EQ(PixelAt(639, 349), LIGHT_GREY);
  EXPECT_EQ(PixelAt(638, 349), BLACK);
  // Title box with the title in light cyan, centred at 319: 19 characters from 243.
  EXPECT_EQ(PixelAt(240, 2), LIGHT_GREY);
  EXPECT_EQ(PixelAt(400, 14), LIGHT_GREY);
  EXPECT_EQ(PixelAt(401, 14), BLACK) << "background right of the title box";
  int cyan = 0;
  int cyanOutside = 0;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (PixelAt(x, y) != LIGHT_CYAN) continue;
      const bool inTitle = x >= 243 && x < 243 + 19 * 8 && y >= 5 && y <= 12;
      (inTitle ? cyan : cyanOutside) += 1;
    }
  }
  EXPECT_GT(cyan, 100);
  EXPECT_EQ(cyanOutside, 0);
  // Plot frame and the blue plot area inside it.
  EXPECT_EQ(PixelAt(58, 21), LIGHT_GREY);
  EXPECT_EQ(PixelAt(579, 284), LIGHT_GREY);
  EXPECT_EQ(PixelAt(63, 24), LIGHT_GREY);
  EXPECT_EQ(PixelAt(65, 25), BLUE);
  EXPECT_EQ(PixelAt(575, 279), BLUE);
  EXPECT_EQ(PixelAt(576, 281), LIGHT_GREY);
  EXPECT_EQ(PixelAt(57, 22), BLACK) << "background left of the plot frame";
  EXPECT_TRUE(headless::GraphicsOpen());
}

TEST_F(StartupTest, StartupGivesTheSharedStateItsFirstValues) {
  ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(zoom, 1);
  EXPECT_EQ(marker1, 1);
  EXPECT_EQ(marker2, 256);
  EXPECT_FALSE(acquiring.load());
  EXPECT_EQ(solidPattern, SOLID_FILL);
}

TEST_F(StartupTest, FailedGraphicsWriteOneLineAndEndWithOne) {
  headless::FailGraphics(3, "cannot start the graphics: no display");
  ::testing::internal::CaptureStderr();
  const int code = RunLoadedProgram();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, EXIT_GRAPHICS_FAILED);
  EXPECT_EQ(err, "cannot start the graphics: no display\n");
  EXPECT_EQ(drawCounts.Total(), 0u) << "nothing is drawn";
}

// ---- key loop ----

struct KeyCase {
  const char* name;
  std::vector<std::uint8_t> keys;  // 0 is followed by its scan code
  int exitCode;
  int beeps;
};

class KeyLoopTest : public StartupTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyLoopTest, AnswersKeys) {
  headless::Millis at = 1000;
  for (std::uint8_t code : GetParam().keys)
    ScheduleKey(at += 10, code);
  EXPECT_EQ(RunLoadedProgram(), GetParam().exitCode);
  EXPECT_EQ(CountBeeps(), GetParam().beeps);
  EXPECT_EQ(headless::PendingKeys(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLoopTest,
    ::testing::Values(
        KeyCase{"LetterBeepsOnce", {'a'}, STOPPED_BY_SCRIPT, 1},
        KeyCase{"EnterBackspaceSpaceBeep", {13, 8, ' '}, STOPPED_BY_SCRIPT, 3},
        KeyCase{"PageKeysAreSilent", {0, SCAN_PGUP, 0, SCAN_PGDN}, STOPPED_BY_SCRIPT, 0},
        KeyCase{"UnboundScanCodeEqualToEscIsNoEsc", {0, 27, 0, 0x01}, STOPPED_BY_SCRIPT, 0},
        KeyCase{"EscEnds", {'x', KEY_ESC}, EXIT_AFTER_SHUTDOWN, 1},
        KeyCase{"F10Ends", {0, SCAN_F10}, EXIT_AFTER_SHUTDOWN, 0}),
    CaseName());

TEST_F(StartupTest, ShutdownClosesTheScreen) {
  ScheduleExtendedKey(500, SCAN_F10);
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  EXPECT_FALSE(headless::GraphicsOpen());
}

}  // namespace
}  // namespace spectro::test
