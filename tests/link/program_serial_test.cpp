// The whole program in-process on the headless console and the scripted serial
// device: the port taken at start-up and given back at the end, received bytes
// on their way while the program runs, and a device that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/framebuffer.h"
#include "core/acquisition_state.h"
#include "core/program.h"
#include "link/headless/serial_script.h"
#include "link/port_io.h"
#include "link/serial_port.h"
#include "screen/layout.h"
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
  EXPECT_EQ(RunLoadedProgram(), kStoppedByScript);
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
  EXPECT_EQ(RunLoadedProgram(), kStoppedByScript);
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

}  // namespace
}  // namespace spectro::test
