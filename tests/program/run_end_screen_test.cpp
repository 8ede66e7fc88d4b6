// What the screen shows when a run ends and wherever the exposure word is
// brought up to date: read from the framebuffer and compared with the state
// (support/screen_check.h), through the key loop on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "port/headless/serial_script.h"
#include "program/readout.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/case_name.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/screen_check.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;
using headless::Millis;
using headless::ScheduleExtendedKey;
using headless::ScheduleKey;
using headless::ScheduleText;

constexpr Millis kTyping = 250;  // one key per blink cycle of the line editor and a bit

// F3 at `at` and the exposure `entry`; returns when counting begins: at the
// first change of the clock's seconds after the entry.
Millis StartMeasurement(Millis at, std::string_view entry) {
  ScheduleExtendedKey(at, SCAN_F3);
  for (char c : entry)
    ScheduleText(at += kTyping, std::string_view(&c, 1));
  ScheduleKey(at += kTyping, KEY_ENTER);
  return (at / 1000 + 1) * 1000;
}

// Events from `from` to `to`, `spacing` apart, in a few channels.
void SendEvents(Millis from, Millis to, Millis spacing) {
  std::uint8_t value = 0;
  for (Millis at = from; at < to; at += spacing)
    headless::ScheduleSerialByte(at, static_cast<std::uint8_t>(10 + value++ % 7));
}

// The instrument's answer to F8: exposure 600 s, channel c holds 2c, the terminator.
std::vector<std::uint8_t> Answer(std::size_t words = SPECTRUM_WORDS, bool terminated = true) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < words; ++i) {
    const auto word = static_cast<std::uint16_t>(i == 0 ? 600 : 2 * i);
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)});
  }
  if (terminated) bytes.insert(bytes.end(), {0xFF, 0xFF});
  return bytes;
}

// The program in a working directory of its own, for the saves.
class RunEndScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDirectory>("run-end");
    previous_ = fs::current_path();
    fs::current_path(scratch_->path());
    LoadProgram();
  }
  void TearDown() override { fs::current_path(previous_); }

 private:
  std::unique_ptr<ScratchDirectory> scratch_;
  fs::path previous_;
};

// A run that ends, however it ends: afterwards the plot, every readout and the
// buttons show the final spectrum.
struct RunEndCase {
  const char* name;
  void (*script)();
  friend void PrintTo(const RunEndCase& c, std::ostream* os) { *os << c.name; }
};

class RunEndTest : public RunEndScreenTest, public ::testing::WithParamInterface<RunEndCase> {};

TEST_P(RunEndTest, ScreenShowsTheFinalSpectrum) {
  GetParam().script();
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_FALSE(acquiring.load());
  ASSERT_FALSE(readoutMode.load());
  EXPECT_EQ(ScreenDisagreement({}), "");
}

// A 20 s target and a prompt open from the 3rd second to the 31st, events all along.
void TargetPassedBehindAPrompt(std::uint8_t key, std::string_view entry) {
  const Millis counting = StartMeasurement(1000, "20");
  SendEvents(counting + 5, counting + 40000, 10);
  ScheduleExtendedKey(counting + 3000, key);
  ScheduleText(counting + 31000, entry);
  ScheduleKey(counting + 31000, KEY_ENTER);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunEndTest,
    ::testing::Values(
        RunEndCase{"TargetPassedWhileSavingSpc", [] { TargetPassedBehindAPrompt(SCAN_F5, "S"); }},
        RunEndCase{"TargetPassedWhileSavingDat", [] { TargetPassedBehindAPrompt(SCAN_F7, "D"); }},
        RunEndCase{"TargetPassedWhileAskingTheSensitivity",
                   [] { TargetPassedBehindAPrompt(SCAN_F9, "1"); }},
        // Events every 3 ms: some come after the monitor's last redraw.
        RunEndCase{"TargetReachedWhileEventsCome",
                   [] {
                     const Millis counting = StartMeasurement(1000, "7");
                     SendEvents(counting + 1, counting + 9000, 3);
                   }},
        RunEndCase{"F3WhileEventsCome",
                   [] {
                     const Millis counting = StartMeasurement(1000, "0");
                     SendEvents(counting + 1, counting + 9000, 1);
                     ScheduleExtendedKey(counting + 4000, SCAN_F3);
                   }},
        // The whole answer before the monitor's first pass.
        RunEndCase{"ReadoutAnsweredAtOnce",
                   [] {
                     ScheduleExtendedKey(1000, SCAN_F8);
                     headless::ScheduleSerialAnswer(CMD_READ_MEMORY, Answer());
                   }},
        // F3 leaves the read-out without its monitor; F8 ends it.
        RunEndCase{"ReadoutStoppedAfterF3",
                   [] {
                     ScheduleExtendedKey(1000, SCAN_F8);
                     ScheduleExtendedKey(1500, SCAN_F3);
                     headless::ScheduleSerialBytes(2000, Answer(100, false), 9);
                     ScheduleExtendedKey(4000, SCAN_F8);
                   }}),
    CaseName());

// Wherever the exposure word is brought up to date outside the monitor's
// pass, the exposure field shows the new value at once.
struct CatchUpCase {
  const char* name;
  Millis pollStepMs;
  void (*script)();
  friend void PrintTo(const CatchUpCase& c, std::ostream* os) { *os << c.name; }
};

class ExposureCatchUpTest : public RunEndScreenTest,
                            public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(ExposureCatchUpTest, FieldShowsTheWord) {
  headless::SetPollStepMs(GetParam().pollStepMs);
  headless::SetIdleLimitMs(2000);
  GetParam().script();
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_GE(spectrum[EXPOSURE_WORD].load(), 2);
  EXPECT_TRUE(ExposureShown(spectrum[EXPOSURE_WORD].load()))
      << "word " << spectrum[EXPOSURE_WORD].load() << ", field " << exposField.caption.view();
}

// The prompt of `key` held 10 s during a run, then its `entry` and `next` at
// once, before the monitor has run again.
void PromptThenAKeyAtOnce(std::uint8_t key, std::string_view entry, std::uint8_t next) {
  const Millis counting = StartMeasurement(1000, "0");
  ScheduleExtendedKey(counting + 500, key);
  ScheduleText(counting + 11000, entry);
  ScheduleKey(counting + 11000, KEY_ENTER);
  ScheduleExtendedKey(counting + 11000, next);
}

// F3 a millisecond after a whole second of the exposure.
void StopJustAfterAWholeSecond() {
  const Millis counting = StartMeasurement(1000, "0");
  ScheduleExtendedKey(counting + 5001, SCAN_F3);
}

INSTANTIATE_TEST_SUITE_P(
    CatchUps, ExposureCatchUpTest,
    ::testing::Values(CatchUpCase{"StopRightAfterAPrompt", 1,
                                  [] { PromptThenAKeyAtOnce(SCAN_F9, "1", SCAN_F3); }},
                      // F9's prompt stays open after the save.
                      CatchUpCase{"SaveThenAPromptAtOnce", 1,
                                  [] { PromptThenAKeyAtOnce(SCAN_F5, "S", SCAN_F9); }},
                      CatchUpCase{"StopJustAfterAWholeSecondPoll1", 1, StopJustAfterAWholeSecond},
                      CatchUpCase{"StopJustAfterAWholeSecondPoll3", 3, StopJustAfterAWholeSecond},
                      CatchUpCase{"StopJustAfterAWholeSecondPoll5", 5, StopJustAfterAWholeSecond}),
    CaseName());

// A 30 s run, whose end comes with the first write of the recovery file, at
// every phase of the monitor's pass that the poll steps of 1 to 25 ms give: the
// last second is on the screen when the run has ended.
class TimedEndTest : public RunEndScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(TimedEndTest, LastSecondIsShown) {
  headless::SetPollStepMs(static_cast<Millis>(GetParam()));
  StartMeasurement(1000, "30");
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_FALSE(acquiring.load());
  EXPECT_EQ(spectrum[EXPOSURE_WORD].load(), 30);
  EXPECT_TRUE(ExposureShown(30)) << exposField.caption.view();
}

INSTANTIATE_TEST_SUITE_P(PollSteps, TimedEndTest, ::testing::Range(1, 26));

}  // namespace
}  // namespace spectro::test
