// The whole program in-process on the headless console and the scripted serial
// device: the port taken at start-up and given back at the end, received bytes
// on their way while the program runs, and a device that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/framebuffer.h"
#include "port/headless/serial_script.h"
#include "port/port_io.h"
#include "port/receive_interrupt.h"
#include "port/serial_port.h"
#include "program/program.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"
#include "support/case_name.h"
#include "support/message_line.h"
#include "support/program_harness.h"

namespace spectro::test {
namespace {

constexpr int kVector = 0x0B;

class ProgramSerialTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadProgram(); }
};

bool MessageLineIsRed() {
  return PixelAt(messageLine.centerX - messageLine.halfWidth,
                 messageLine.centerY - messageLine.halfHeight) == RED;
}

void EarlierHandler() {}

TEST_F(ProgramSerialTest, IdleBytesAreDeliveredButNotCounted) {
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, 0x80};
  headless::ScheduleSerialBytes(500, bytes, 9);
  headless::ScheduleKey(2000, KEY_ESC);
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  EXPECT_EQ(bytesDelivered.load(), bytes.size());
  for (std::size_t c = 0; c < SPECTRUM_WORDS; ++c)
    ASSERT_EQ(spectrum[c].load(), 0) << "word " << c;
  EXPECT_FALSE(lineError.load());
}

TEST_F(ProgramSerialTest, IdleByteWithAnErrorStillSetsLineError) {
  headless::ScheduleSerialByte(700, 0x12, 0x69);  // framing error
  headless::ScheduleKey(1000, KEY_ESC);
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  EXPECT_TRUE(lineError.load());
}

TEST_F(ProgramSerialTest, StartUpHoldsThePortWithItsHandler) {
  headless::ScheduleSerialByte(50, 0x10);  // while set-up has every input masked
  headless::ScheduleExtendedKey(300, SCAN_PGUP);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_TRUE(headless::SerialScriptOpen());
  EXPECT_EQ(GetInterruptVector(kVector), &ReceiveInterrupt);
  EXPECT_EQ(PortRead(0x21), 0xB0);
  EXPECT_EQ(bytesDelivered.load(), 1u) << "the byte waited and then came through";
  EXPECT_FALSE(MessageLineIsRed());
  EXPECT_EQ(CountBeeps(), 0);
}

TEST_F(ProgramSerialTest, ShutdownGivesThePortBack) {
  SetInterruptVector(kVector, EarlierHandler);
  headless::ScheduleExtendedKey(800, SCAN_F10);
  headless::ScheduleSerialByte(900, 0x10);
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  EXPECT_FALSE(headless::SerialScriptOpen());
  EXPECT_EQ(GetInterruptVector(kVector), &EarlierHandler);
  EXPECT_EQ(PortRead(0x21), 0xB8);
  EXPECT_EQ(PortRead(0x2F9), 0x00) << "the UART's interrupt off";
  EXPECT_EQ(PortRead(0x2FC), 0x09) << "DTR stays on";
}

TEST_F(ProgramSerialTest, FailedGraphicsReleaseThePortFirst) {
  headless::FailGraphics(3, "no display");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), EXIT_GRAPHICS_FAILED);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no display\n");
  EXPECT_FALSE(headless::SerialScriptOpen());
  EXPECT_EQ(GetInterruptVector(kVector), nullptr);
  EXPECT_EQ(PortRead(0x21), 0xB8);
}

TEST_F(ProgramSerialTest, DeviceThatCannotBeOpenedIsReportedAndTheProgramGoesOn) {
  headless::FailSerialOpen("No such file or directory");
  headless::ScheduleKey(1000, 'a');
  headless::ScheduleKey(1500, KEY_ESC);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "cannot open serial device (script): No such file or directory\n");
  EXPECT_TRUE(MessageLineIsRed());
  EXPECT_EQ(CountBeeps(), 2) << "one for the error, one for the letter key";
  EXPECT_EQ(headless::PendingKeys(), 0u);
}

TEST_F(ProgramSerialTest, OpenErrorIsShownOnceTheScreenIsDrawn) {
  headless::FailSerialOpen("Permission denied");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(headless::GraphicsOpen());
  EXPECT_TRUE(MessageLineIsRed());
  EXPECT_EQ(CountBeeps(), 1);
  // The text itself: drawing it again changes no pixel of the message line.
  std::vector<std::uint8_t> shown;
  std::vector<std::uint8_t> again;
  const auto region = [](std::vector<std::uint8_t>& pixels) {
    for (int y = messageLine.centerY - messageLine.halfHeight;
         y <= messageLine.centerY + messageLine.halfHeight; ++y) {
      for (int x = messageLine.centerX - messageLine.halfWidth;
           x <= messageLine.centerX + messageLine.halfWidth; ++x)
        pixels.push_back(PixelAt(x, y));
    }
  };
  region(shown);
  ShowError("rs232 open error", messageLine);
  region(again);
  EXPECT_EQ(shown, again);
  EXPECT_NE(std::count(shown.begin(), shown.end(), WHITE), 0);
}

// ---- a device lost between runs ----

struct LostDeviceCase {
  const char* name;
  headless::Millis lostAt;  // F3 or F8 at 1000, the entry at 1250, Enter at 1500
  headless::Millis backAt;  // 0: not back while the run is looked at
  std::uint8_t key;         // SCAN_F3 or SCAN_F8
  bool errorShown;
};

class LostDeviceTest : public ProgramSerialTest,
                       public ::testing::WithParamInterface<LostDeviceCase> {};

// A device lost before a run began (idle, at F3's prompt, in the wait for the
// next second) is reported by the run, once, with its beep; the run goes on,
// and counts again once the device is back. A device back before the run
// began is no error.
TEST_P(LostDeviceTest, RunReportsALineWithoutItsDevice) {
  const LostDeviceCase& c = GetParam();
  headless::ScheduleSerialLoss(c.lostAt);
  if (c.backAt != 0) headless::ScheduleSerialReturn(c.backAt);
  headless::ScheduleExtendedKey(1000, c.key);
  if (c.key == SCAN_F3) {
    headless::ScheduleKey(1250, '0');
    headless::ScheduleKey(1500, KEY_ENTER);  // counting from 2000
  }
  headless::ScheduleSerialBytes(4000, std::vector<std::uint8_t>(10, 0x20), 9);
  headless::SetIdleLimitMs(5000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_TRUE(acquiring.load()) << "the error does not end the run";
  EXPECT_EQ(ErrorShown("Data receiving error"), c.errorShown);
  EXPECT_EQ(CountBeeps(), c.errorShown ? 1 : 0);
  if (c.key == SCAN_F3) {
    EXPECT_EQ(spectrum[0x21].load(), c.backAt != 0 ? 10 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LostDeviceTest,
    ::testing::Values(LostDeviceCase{"LostWhileIdle", 500, 3000, SCAN_F3, true},
                      LostDeviceCase{"LostAtThePrompt", 1100, 3000, SCAN_F3, true},
                      LostDeviceCase{"LostWaitingForTheClock", 1520, 3000, SCAN_F3, true},
                      LostDeviceCase{"StillGone", 500, 0, SCAN_F3, true},
                      LostDeviceCase{"BackBeforeTheRun", 500, 800, SCAN_F3, false},
                      LostDeviceCase{"LostBeforeAReadout", 500, 3000, SCAN_F8, true}),
    CaseName());

// With no device at all, a run is no better than with a lost one.
TEST_F(ProgramSerialTest, RunOnAPortWithoutDeviceReportsTheReceiveError) {
  headless::FailSerialOpen("No such file or directory");
  headless::ScheduleExtendedKey(1000, SCAN_F3);
  headless::ScheduleKey(1250, '0');
  headless::ScheduleKey(1500, KEY_ENTER);
  headless::SetIdleLimitMs(3000);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ErrorShown("Data receiving error"));
  EXPECT_EQ(CountBeeps(), 2) << "the open error's and the run's";
}

}  // namespace
}  // namespace spectro::test
