// The recovery file, kept while the program runs in-process on the virtual
// clock, in a state directory of the test's own.
#include "measure/recovery_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/acquisition_state.h"
#include "link/headless/serial_script.h"
#include "measure/spectrum_format.h"
#include "screen/layout.h"
#include "support/file_bytes.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/state_fixture.h"
#include "support/test_environment.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;
using headless::Millis;
using headless::ScheduleExtendedKey;

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // First: it points XDG_STATE_HOME (LOCALAPPDATA) at a scratch directory of its own.
    LoadProgram();
    const char* before = std::getenv(RecoveryBaseVariable());
    if (before != nullptr) savedStateHome_ = before;
    SetEnvironmentVariable(RecoveryBaseVariable(), dir_.string());
    file_ = dir_ / "spectro" / "last.SPC";
  }
  void TearDown() override {
    if (savedStateHome_) SetEnvironmentVariable(RecoveryBaseVariable(), *savedStateHome_);
  }

  std::optional<SpectrumWords> Saved() const {
    const std::string bytes = ReadBytes(file_);
    if (bytes.size() != SPC_FILE_BYTES) return std::nullopt;
    SpcBytes spc{};
    for (std::size_t i = 0; i < spc.size(); ++i)
      spc[i] = static_cast<std::uint8_t>(bytes[i]);
    return DecodeSpc(spc);
  }
  // F3 with no target at `at`; counting begins within a second after it.
  static void StartMeasurement(Millis at) {
    ScheduleExtendedKey(at, SCAN_F3);
    headless::ScheduleKey(at + 250, '0');
    headless::ScheduleKey(at + 500, KEY_ENTER);
  }

  ScratchDirectory scratch_{"recovery"};
  const fs::path& dir_ = scratch_.path();
  fs::path file_;
  std::optional<std::string> savedStateHome_;
};

TEST_F(RecoveryTest, NoRunNoFile) {
  headless::ScheduleKey(5000, KEY_ESC);
  EXPECT_EQ(RunLoadedProgram(), 0);
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RecoveryTest, WrittenEveryThirtySecondsWhileMeasuring) {
  StartMeasurement(1000);
  headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(10, 0x20), 100);
  headless::SetTimeLimitMs(29000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_FALSE(fs::exists(file_)) << "not before the first 30 s of the run";

  LoadProgram();
  StartMeasurement(1000);
  headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(10, 0x20), 100);
  headless::ScheduleSerialBytes(40000, std::vector<std::uint8_t>(5, 0x30), 100);
  headless::SetPollStepMs(10);
  headless::SetTimeLimitMs(45000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const auto saved = Saved();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)[0x21], 10);
  EXPECT_EQ((*saved)[0x31], 0) << "bytes after the 30 s write come with the next one";
  EXPECT_GE((*saved)[0], 29);
  EXPECT_LE((*saved)[0], 31);
  EXPECT_EQ(spectrum[0x31].load(), 5);
}

TEST_F(RecoveryTest, WrittenWhenTheMeasurementEnds) {
  StartMeasurement(1000);
  headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(7, 0x44), 50);
  ScheduleExtendedKey(6000, SCAN_F3);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_FALSE(acquiring.load());
  const auto saved = Saved();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, ReadSharedSpectrum());
  EXPECT_EQ((*saved)[0x45], 7);
}

TEST_F(RecoveryTest, WrittenWhenTheProgramEndsDuringARun) {
  StartMeasurement(1000);
  headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(3, 0x01), 50);
  headless::ScheduleKey(5000, KEY_ESC);
  EXPECT_EQ(RunLoadedProgram(), 0);
  const auto saved = Saved();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)[2], 3);
}

TEST_F(RecoveryTest, WrittenWhenAReadoutCompletes) {
  ScheduleExtendedKey(1000, SCAN_F8);
  std::vector<std::uint8_t> answer;
  for (int word = 0; word < 257; ++word)
    answer.insert(answer.end(), {0x00, 0x09});
  answer.insert(answer.end(), {0xFF, 0xFF});
  headless::ScheduleSerialBytes(1100, answer, 9);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_EQ(messageLine.caption, ShortString("RS-reading done"));
  const auto saved = Saved();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, ReadSharedSpectrum());
  EXPECT_EQ((*saved)[256], 9);
}

// A prompt held during a run does not hold up the recovery file: a run of
// 110 s whose last 70 s go by at a prompt, then killed (here: the run stops
// at the prompt), has the file of its 90th second.
struct PromptKey {
  const char* name;
  std::uint8_t scanCode;
};

class RecoveryDuringAPromptTest : public RecoveryTest,
                                  public ::testing::WithParamInterface<PromptKey> {};

TEST_P(RecoveryDuringAPromptTest, WrittenEveryThirtySeconds) {
  StartMeasurement(1000);  // counting begins at 2 s
  constexpr Millis kCounting = 2000;
  for (Millis at = kCounting + 25; at < kCounting + 110000; at += 50)
    headless::ScheduleSerialByte(at, 0x20);
  ScheduleExtendedKey(kCounting + 40000, GetParam().scanCode);
  headless::SetTimeLimitMs(kCounting + 110000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_TRUE(acquiring.load()) << "the prompt is still open";
  const auto saved = Saved();
  ASSERT_TRUE(saved.has_value());
  EXPECT_GE((*saved)[0], 89);
  EXPECT_LE((*saved)[0], 91);
  const std::uint16_t expected = static_cast<std::uint16_t>((*saved)[0] * 20);
  EXPECT_GE((*saved)[0x21], expected - 20) << "the counts of the time the exposure says";
  EXPECT_LE((*saved)[0x21], expected + 20);
}

INSTANTIATE_TEST_SUITE_P(Prompts, RecoveryDuringAPromptTest,
                         ::testing::Values(PromptKey{"LoadSpc", SCAN_F4},
                                           PromptKey{"SaveSpc", SCAN_F5},
                                           PromptKey{"LoadDat", SCAN_F6},
                                           PromptKey{"SaveDat", SCAN_F7},
                                           PromptKey{"Sensitivity", SCAN_F9}),
                         CaseName());

// A state directory that cannot be made: one line on stderr for the whole run,
// nothing on the screen, the measurement going on as before.
TEST_F(RecoveryTest, FailureIsReportedOnceAndDisturbsNothing) {
  { std::ofstream blocker(dir_ / "spectro"); }  // a file where the directory would go
  StartMeasurement(1000);
  headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(4, 0x50), 100);
  ScheduleExtendedKey(100000, SCAN_F3);
  headless::SetPollStepMs(10);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("recovery file"), std::string::npos);
  EXPECT_EQ(messageLine.caption, ShortString("Measurement terminated"));
  EXPECT_EQ(spectrum[0x51].load(), 4);
  EXPECT_GE(spectrum[0].load(), 97);
}

// Linux's rules; Windows' are in tests/windows/files_win32_test.cpp.
#ifndef _WIN32
TEST(RecoveryPath, FollowsTheBaseDirectoryRules) {
  const char* home = std::getenv("HOME");
  const char* state = std::getenv("XDG_STATE_HOME");
  const std::string savedHome = home ? home : "";
  const std::string savedState = state ? state : "";
  setenv("HOME", "/home/operator", 1);
  setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
  EXPECT_EQ(RecoveryFilePath(), fs::path("/var/tmp/state/spectro/last.SPC"));
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(RecoveryFilePath(), fs::path("/home/operator/.local/state/spectro/last.SPC"));
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(RecoveryFilePath(), fs::path("/home/operator/.local/state/spectro/last.SPC"));
  unsetenv("HOME");
  EXPECT_EQ(RecoveryFilePath(), std::nullopt);
  if (home) setenv("HOME", savedHome.c_str(), 1);
  if (state) setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

#endif  // _WIN32

}  // namespace
}  // namespace spectro::test
