// Live measurements driven through the key loop on the virtual clock.
#include <gtest/gtest.h>

#include "console/framebuffer.h"
#include "port/headless/serial_script.h"
#include "program/acquisition_monitor.h"
#include "program/live_measurement.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"
#include "state/text_format.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

using headless::Millis;
using headless::ScheduleExtendedKey;
using headless::ScheduleText;

constexpr Millis kTyping = 250;  // one key per blink cycle and a bit

class MeasurementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();
    headless::SetClockSecondsAtStart(17);
  }
  // F3 at `at`, then the exposure text and Enter; returns the time typing ends.
  Millis StartMeasurement(Millis at, std::string_view exposure) {
    ScheduleExtendedKey(at, SCAN_F3);
    for (char c : exposure)
      ScheduleText(at += kTyping, std::string_view(&c, 1));
    headless::ScheduleKey(at += kTyping, KEY_ENTER);
    return at;
  }
};

struct EntryCase {
  const char* name;
  const char* entry;
  std::int16_t target;
  const char* message;
};

class ExposureEntryTest : public MeasurementTest,
                          public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ExposureEntryTest, EntryGivesTargetAndMessage) {
  StartMeasurement(1000, GetParam().entry);
  headless::SetIdleLimitMs(3000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(exposureTarget, GetParam().target);
  EXPECT_EQ(messageLine.caption, ShortString(GetParam().message));
  EXPECT_TRUE(acquiring.load());
  EXPECT_TRUE(measButton.pressed);
  EXPECT_EQ(CountBeeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ExposureEntryTest,
    ::testing::Values(EntryCase{"Zero", "0", 0, "Press F3 to stop"},
                      EntryCase{"Zeros", "0000", 0, "Press F3 to stop"},
                      EntryCase{"LonePoint", ".", 0, "Press F3 to stop"},
                      EntryCase{"TrailingPoint", "5.", 0, "Press F3 to stop"},
                      EntryCase{"Fraction", "1.5", 0, "Press F3 to stop"},
                      EntryCase{"LeadingZeros", "0007", 7, "Exposition = 7 sec"},
                      EntryCase{"Largest", "9999", 9999, "Exposition = 9999 sec"}),
    CaseName());

TEST_F(MeasurementTest, TargetEndsTheMeasurementInThePassThatCountsIt) {
  const Millis typed = StartMeasurement(1000, "10");
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);  // waits for the next key
  EXPECT_FALSE(acquiring.load());
  EXPECT_EQ(spectrum[0].load(), 10);
  EXPECT_EQ(exposField.caption, ShortString("Expos=    10")) << "the end redraws the spectrum";
  EXPECT_EQ(messageLine.caption, ShortString("Measurement terminated"));
  EXPECT_FALSE(measButton.pressed);
  EXPECT_EQ(CountBeeps(), 1);
  // Counting began at the first change of the seconds after the entry; the
  // end came with the tenth second, followed by its beep.
  const Millis countingBegan = (typed / 1000 + 1) * 1000;
  EXPECT_GE(exposureClockStartMs, countingBegan);
  EXPECT_LE(exposureClockStartMs, countingBegan + 5) << "the clock is read every few ms";
  EXPECT_GE(headless::NowMs(), countingBegan + 10000 + 100);
  EXPECT_LT(headless::NowMs(), countingBegan + 10000 + 150);
}

TEST_F(MeasurementTest, F3StopsAtOnce) {
  const Millis typed = StartMeasurement(1000, "0");
  ScheduleExtendedKey(typed + 3500, SCAN_F3);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_FALSE(acquiring.load());
  EXPECT_EQ(messageLine.caption, ShortString("Measurement terminated"));
  EXPECT_EQ(CountBeeps(), 1);
  EXPECT_FALSE(measButton.pressed);
  EXPECT_GE(spectrum[0].load(), 2);
  EXPECT_LE(spectrum[0].load(), 3);
  EXPECT_EQ(exposField.caption, LabelledNumber("Expos=", spectrum[0].load(), 6));
}

TEST_F(MeasurementTest, F3DiscardsTheSpectrumAndResetsTheZoomBeforeAsking) {
  spectrum[40] = 99;
  ScheduleExtendedKey(500, SCAN_DOWN);  // zoom 2
  ScheduleExtendedKey(1000, SCAN_F3);   // and no entry: the prompt stays up
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(spectrum[40].load(), 0);
  EXPECT_EQ(zoom, 1);
  EXPECT_EQ(zoomField.caption, ShortString("Zoom=   1"));
  EXPECT_FALSE(acquiring.load());
  EXPECT_FALSE(measButton.pressed) << "pressed only once the entry is taken";
}

// Without a target the exposure runs until the word is full: 65535 s, never 0.
TEST_F(MeasurementTest, WithoutTargetTheExposureEndsAt65535) {
  headless::SetPollStepMs(200);
  headless::SetIdleLimitMs(70000ull * 1000);
  StartMeasurement(1000, "0");
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_FALSE(acquiring.load());
  EXPECT_EQ(spectrum[0].load(), 65535);
  EXPECT_EQ(messageLine.caption, ShortString("Measurement terminated"));
  EXPECT_EQ(CountBeeps(), 1);
}

// Seconds that pass while the main flow is held elsewhere are all counted when
// the monitor runs again.
TEST_F(MeasurementTest, SecondsMissedWhileTheMainFlowWasHeldAreAdded) {
  StartMeasurement(1000, "0");
  headless::SetIdleLimitMs(1500);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_TRUE(acquiring.load());
  const auto countedBefore = spectrum[0].load();
  const Millis since = headless::NowMs() - exposureClockStartMs;
  Pause(60000);  // exactly a minute: the seconds field shows the same value again
  headless::ScheduleKey(headless::NowMs() + 20, 'x');  // ends the monitor's polling
  MonitorAcquisition();
  EXPECT_EQ(spectrum[0].load(), (since + 60000) / 1000);
  EXPECT_EQ(spectrum[0].load(), countedBefore + 60);
  EXPECT_EQ(exposField.caption, LabelledNumber("Expos=", spectrum[0].load(), 6));
}

// Entered with nothing acquired, the monitor reads neither the clock nor the
// keyboard (each read moves the virtual clock on) and draws nothing.
TEST_F(MeasurementTest, MonitorWithNothingAcquiredDoesNothing) {
  headless::SetIdleLimitMs(1000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const Millis before = headless::NowMs();
  const std::uint64_t draws = drawCounts.Total();
  MonitorAcquisition();
  EXPECT_EQ(headless::NowMs(), before);
  EXPECT_EQ(drawCounts.Total(), draws);
}

// Bytes that come while the exposure is asked for, or while the start waits for
// the clock, are not counted; those after it are, each in its channel.
TEST_F(MeasurementTest, OnlyBytesAfterTheStartAreCounted) {
  const Millis typed = StartMeasurement(1000, "5");
  const Millis countingBegins = (typed / 1000 + 1) * 1000;
  headless::ScheduleSerialByte(1100, 0x10);        // during the prompt
  headless::ScheduleSerialByte(typed + 60, 0x10);  // while waiting for the clock
  headless::ScheduleSerialByte(countingBegins - 10, 0x10);
  headless::ScheduleSerialByte(countingBegins + 100, 0x20);  // counted
  headless::ScheduleSerialByte(countingBegins + 200, 0x20);
  headless::ScheduleSerialByte(countingBegins + 300, 0xFF);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(spectrum[0x11].load(), 0);
  EXPECT_EQ(spectrum[0x21].load(), 2);
  EXPECT_EQ(spectrum[256].load(), 1);
  EXPECT_EQ(sumField.caption, ShortString("Sum=       3"));
  EXPECT_EQ(spectrum[0].load(), 5);
}

// The first error of a run is shown, once, with one beep; a later overflow in
// the same run is not; the stop then keeps the error on the message line.
TEST_F(MeasurementTest, LineErrorIsShownOnceAndHidesALaterOverflow) {
  const Millis typed = StartMeasurement(1000, "0");
  const Millis counting = (typed / 1000 + 1) * 1000;
  headless::ScheduleSerialByte(counting + 500, 0x33, LSR_DATA_READY | LSR_FRAMING_ERROR);
  headless::ScheduleSerialByte(counting + 900, 0x34, LSR_DATA_READY | LSR_OVERRUN_ERROR);
  const std::vector<std::uint8_t> flood(65536, 0x40);
  headless::ScheduleSerialBytes(counting + 1500, flood, 0);
  ScheduleExtendedKey(counting + 3000, SCAN_F3);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(messageLine.caption, ShortString("  ")) << "the error is still shown";
  EXPECT_EQ(PixelAt(messageLine.centerX - messageLine.halfWidth, messageLine.centerY), RED);
  EXPECT_TRUE(countOverflow.load());
  EXPECT_EQ(spectrum[0x41].load(), 65535);
  EXPECT_EQ(spectrum[0x34].load(), 1) << "a byte with an error is counted all the same";
  EXPECT_EQ(CountBeeps(), 2) << "the error's beep and the stop's";
  EXPECT_FALSE(measButton.pressed);
}

TEST_F(MeasurementTest, OverflowIsShownOnceWithTwoBeeps) {
  const Millis typed = StartMeasurement(1000, "0");
  const Millis counting = (typed / 1000 + 1) * 1000;
  const std::vector<std::uint8_t> flood(65537, 0x7F);
  headless::ScheduleSerialBytes(counting + 500, flood, 0);
  headless::ScheduleSerialBytes(counting + 1500, std::vector<std::uint8_t>(10, 0x7F), 0);
  ScheduleExtendedKey(counting + 3000, SCAN_F3);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(spectrum[0x80].load(), 65535);
  EXPECT_EQ(CountBeeps(), 3) << "two for the overflow, one for the stop";
  EXPECT_EQ(PixelAt(messageLine.centerX - messageLine.halfWidth, messageLine.centerY), RED);
  EXPECT_EQ(count1Field.caption, ShortString("Count1=    0"));
}

TEST(ExposureText, OnlyWholeNumbersCount) {
  EXPECT_EQ(ExposureFromText("42"), 42);
  EXPECT_EQ(ExposureFromText("0042"), 42);
  EXPECT_EQ(ExposureFromText("4.2"), 0);
  EXPECT_EQ(ExposureFromText("."), 0);
  EXPECT_EQ(ExposureFromText(""), 0);
  EXPECT_EQ(ExposureFromText("99999"), 0) << "outside the 16-bit range";
}

}  // namespace
}  // namespace spectro::test
