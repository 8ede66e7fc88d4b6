// The exposure of a live measurement around the prompts of other operations:
// the seconds a prompt held the main flow are in the exposure wherever it is
// read or ended (the stop, a save, the recovery file at the end of the
// program), and a load's exposure word counts on from its own value.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "files/files_fixture.h"
#include "files/spectrum_format.h"
#include "port/headless/serial_script.h"
#include "program/program.h"
#include "program/recovery_file.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"

namespace spectro::test {
namespace {

using headless::Millis;
using headless::ScheduleExtendedKey;
using headless::ScheduleKey;
using headless::ScheduleText;

constexpr Millis kTyping = 250;       // one key per blink cycle of the line editor and a bit
constexpr Millis kEventSpacing = 50;  // the instrument's events, 20 a second

class ExposurePromptTest : public FilesTest {
 protected:
  // F3 and the exposure `entry`; returns when counting begins: at the first
  // change of the clock's seconds after the entry.
  Millis StartMeasurement(std::string_view entry) {
    Millis at = headless::NowMs() + 100;
    ScheduleExtendedKey(at, SCAN_F3);
    for (char c : entry)
      ScheduleText(at += kTyping, std::string_view(&c, 1));
    ScheduleKey(at += kTyping, KEY_ENTER);
    return (at / 1000 + 1) * 1000;
  }
  // Events in channel 11 from `from` to `to`, so that counts grow throughout.
  static void SendEvents(Millis from, Millis to) {
    for (Millis at = from; at < to; at += kEventSpacing)
      headless::ScheduleSerialByte(at, 10);
  }
  static std::uint16_t Exposure() { return spectrum[EXPOSURE_WORD].load(); }
  static std::uint16_t FileExposure(const std::string& bytes) {
    if (bytes.size() != SPC_FILE_BYTES) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) |
                                      static_cast<std::uint8_t>(bytes[1]) << 8);
  }
};

// F9's prompt held 10 s, then its value, Enter and F3 typed at once: the stop
// comes before the monitor has run again, and the exposure still has every
// second of the 11 s of counting.
TEST_F(ExposurePromptTest, StopRightAfterAPromptKeepsThePromptsSeconds) {
  const Millis counting = StartMeasurement("0");
  SendEvents(counting + 10, counting + 11000);
  ScheduleExtendedKey(counting + 1000, SCAN_F9);
  const Millis typed = counting + 11000;
  ScheduleText(typed, "1");
  ScheduleKey(typed, KEY_ENTER);
  ScheduleExtendedKey(typed, SCAN_F3);
  RunKeys();
  ASSERT_FALSE(acquiring.load());
  EXPECT_EQ(spectrum[11].load(), 220) << "every event of the 11 s was counted";
  EXPECT_GE(Exposure(), 11);
  EXPECT_LE(Exposure(), 12);
}

// F5's prompt open 8 s during a measurement: the file holds the counts of 11 s
// and the exposure of 11 s.
TEST_F(ExposurePromptTest, SaveDuringAMeasurementWritesTheSecondsOfItsPrompt) {
  const Millis counting = StartMeasurement("0");
  SendEvents(counting + 10, counting + 20000);
  ScheduleExtendedKey(counting + 3000, SCAN_F5);
  ScheduleText(counting + 11000, "S");
  ScheduleKey(counting + 11000, KEY_ENTER);
  headless::SetIdleLimitMs(500);
  RunKeys();
  const std::string saved = ReadBytes("S.SPC");
  ASSERT_EQ(saved.size(), SPC_FILE_BYTES);
  EXPECT_GE(FileExposure(saved), 11);
  EXPECT_LE(FileExposure(saved), 12);
  const auto counted = static_cast<std::uint16_t>(static_cast<std::uint8_t>(saved[22]) |
                                                  static_cast<std::uint8_t>(saved[23]) << 8);
  EXPECT_GE(counted, 220) << "channel 11: the events up to the save";
  EXPECT_LT(counted, 240);
}

// F4's prompt held 8 s, then a file of exposure 300: the count goes on from
// 300, with only the seconds after the load.
TEST_F(ExposurePromptTest, LoadDuringAMeasurementCountsOnFromTheLoadedExposure) {
  WriteBytes("R.SPC", SpcFileBytes(SmallSpectrum()));  // exposure 300
  const Millis counting = StartMeasurement("0");
  ScheduleExtendedKey(counting + 1000, SCAN_F4);
  const Millis loaded = counting + 9000;
  ScheduleText(loaded, "R");
  ScheduleKey(loaded, KEY_ENTER);
  ScheduleExtendedKey(loaded + 2500, SCAN_F3);
  RunKeys();
  ASSERT_FALSE(acquiring.load());
  EXPECT_EQ(Exposure(), 302);
}

// Target 60, a file of exposure 45 loaded after a prompt of 8 s: the
// measurement ends 15 s after the load, at 60.
TEST_F(ExposurePromptTest, TimedMeasurementEndsWhenTheLoadedExposureReachesItsTarget) {
  SpectrumWords words = SmallSpectrum();
  words[EXPOSURE_WORD] = 45;
  const SpcBytes bytes = EncodeSpc(words);
  WriteBytes("T.SPC", std::string(bytes.begin(), bytes.end()));
  const Millis counting = StartMeasurement("60");
  ScheduleExtendedKey(counting + 1000, SCAN_F4);
  const Millis loaded = counting + 9000;
  ScheduleText(loaded, "T");
  ScheduleKey(loaded, KEY_ENTER);
  headless::SetIdleLimitMs(30000);
  RunKeys();
  ASSERT_FALSE(acquiring.load());
  EXPECT_EQ(Exposure(), 60);
  EXPECT_EQ(messageLine.caption, ShortString("Measurement terminated"));
  EXPECT_GE(headless::NowMs(), loaded + 15000);
  EXPECT_LT(headless::NowMs(), loaded + 15000 + 400) << "the load's Enter, the end and its beep";
}

// The program ended right after a prompt of 9 s: the recovery file has the
// exposure of the whole run.
TEST_F(ExposurePromptTest, RecoveryFileAtTheEndHasThePromptsSeconds) {
  const Millis counting = StartMeasurement("0");
  SendEvents(counting + 10, counting + 10000);
  ScheduleExtendedKey(counting + 1000, SCAN_F9);
  const Millis typed = counting + 10000;
  ScheduleText(typed, "1");
  ScheduleKey(typed, KEY_ENTER);
  ScheduleKey(typed, KEY_ESC);
  EXPECT_THROW(RunKeys(), ProgramExit) << "Esc ends the program";
  const std::optional<std::filesystem::path> recovery = RecoveryFilePath();
  ASSERT_TRUE(recovery.has_value());
  const std::string kept = ReadBytes(*recovery);
  ASSERT_EQ(kept.size(), SPC_FILE_BYTES);
  EXPECT_GE(FileExposure(kept), 10);
  EXPECT_LE(FileExposure(kept), 11);
}

}  // namespace
}  // namespace spectro::test
