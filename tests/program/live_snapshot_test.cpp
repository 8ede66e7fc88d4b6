// The live snapshot the program keeps while it runs in-process on the virtual
// clock, in a runtime folder of the test's own: when it is written, what it
// holds, and who may write it. Each snapshot is read back as the program
// leaves it, after every step of virtual time, and told by its sequence
// number.
#include "program/live_snapshot_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/live_snapshot.h"
#include "port/headless/serial_script.h"
#include "port/port_constants.h"
#include "program/program.h"
#include "program/recovery_file.h"
#include "program/recovery_location.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/test_environment.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;
using headless::Millis;
using headless::ScheduleExtendedKey;
using headless::WALL_CLOCK_AT_START_MS;

#ifdef _WIN32
constexpr const char* kDevice = "COM2";
#else
constexpr const char* kDevice = "/dev/ttyS1";
#endif

constexpr Millis kInterval = LIVE_SNAPSHOT_INTERVAL_MS;
// How much later than its due time a write may come: the monitor's passes
// and a prompt's idle task look at least this often.
constexpr Millis kLookSlack = 250;

std::int64_t WallSecondsAt(Millis virtualMs) {
  return (WALL_CLOCK_AT_START_MS + static_cast<std::int64_t>(virtualMs)) / 1000;
}

// The virtual time at which the program took `snapshot`.
Millis TakenAt(const LiveSnapshot& snapshot) {
  return static_cast<Millis>(snapshot.takenMs - WALL_CLOCK_AT_START_MS);
}

class LiveSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();
    base_.emplace(LiveSnapshotBaseVariable(), dir_.string());
    headless::SetTimeObserver([this](Millis) { Look(); });
  }

  // Every snapshot the program has written, in order, as it was on the disk.
  const std::vector<LiveSnapshot>& Written() {
    Look();
    return written_;
  }

  void Look() {
    const auto snapshot = ReadLiveSnapshotFile(file_);
    if (snapshot && (written_.empty() || snapshot->sequence != written_.back().sequence))
      written_.push_back(*snapshot);
  }

  // The snapshots taken from `from` to `until` (virtual time).
  std::vector<LiveSnapshot> TakenBetween(Millis from, Millis until) {
    std::vector<LiveSnapshot> found;
    for (const LiveSnapshot& snapshot : Written()) {
      if (TakenAt(snapshot) >= from && TakenAt(snapshot) <= until) found.push_back(snapshot);
    }
    return found;
  }

  ScratchDirectory scratch_{"live"};
  const fs::path& dir_ = scratch_.path();
  std::optional<ScopedVariable> base_;
  ScopedVariable device_{"SPECTRO_DEVICE", kDevice};
  const fs::path file_ = dir_ / "spectro" / LiveSnapshotName(PORT_NUMBER);
  std::vector<LiveSnapshot> written_;
};

// Every snapshot the program wrote was seen, and the next one never came
// sooner than the interval after it.
void ExpectPaced(const std::vector<LiveSnapshot>& written) {
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.front().sequence, 1u);
  for (std::size_t i = 1; i < written.size(); ++i) {
    EXPECT_EQ(written[i].sequence, written[i - 1].sequence + 1) << "a snapshot was missed";
    EXPECT_GE(TakenAt(written[i]) - TakenAt(written[i - 1]), kInterval)
        << "snapshots " << written[i - 1].sequence << " and " << written[i].sequence;
  }
}

// A measurement from 2 s to 13.3 s with an event every 20 ms from 2.5 s to
// 12.5 s, then a key that changes nothing at 18 s: one snapshot at start-up,
// one a second while counting, one more after the stop, and none after that.
TEST_F(LiveSnapshotTest, OnceASecondWhileCountingOnceMoreAfterTheStop) {
  ScheduleUntimedMeasurement(1000);  // counting begins at 2 s
  headless::ScheduleSerialBytes(2500, std::vector<std::uint8_t>(500, 0x20), 20);
  constexpr Millis kStop = 13300;
  ScheduleExtendedKey(kStop, SCAN_F3);
  ScheduleExtendedKey(18000, SCAN_PGDN);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_FALSE(acquiring.load());

  const std::vector<LiveSnapshot>& written = Written();
  ExpectPaced(written);
  const LiveSnapshot& first = written.front();
  EXPECT_LE(TakenAt(first), kLookSlack) << "written at start-up";
  EXPECT_FALSE(first.acquiring);
  EXPECT_EQ(first.port, PORT_NUMBER);
  EXPECT_EQ(SnapshotDevice(first), kDevice);
  EXPECT_GE(first.programStartMs, WALL_CLOCK_AT_START_MS);
  EXPECT_LE(first.programStartMs, first.takenMs);
  EXPECT_EQ(first.runStartSeconds, 0) << "no run yet";

  const auto counting = TakenBetween(2000, kStop - 1);
  ASSERT_GE(counting.size(), 10u);
  EXPECT_LE(counting.size(), 12u);
  for (std::size_t i = 1; i < counting.size(); ++i)
    EXPECT_LT(TakenAt(counting[i]) - TakenAt(counting[i - 1]), kInterval + kLookSlack);
  for (const LiveSnapshot& snapshot : counting) {
    EXPECT_TRUE(snapshot.acquiring);
    EXPECT_FALSE(snapshot.readoutMode);
    EXPECT_EQ(snapshot.runStartSeconds, WallSecondsAt(2000));
    // The counts and the exposure of one moment.
    const Millis taken = TakenAt(snapshot);
    EXPECT_EQ(snapshot.words[EXPOSURE_WORD], (taken - 2000) / 1000) << taken;
    const auto since = static_cast<std::int64_t>(taken) - 2500;
    const auto events =
        static_cast<int>(since < 0 ? 0 : std::min<std::int64_t>(since / 20 + 1, 500));
    EXPECT_NEAR(snapshot.words[0x21], events, 1) << taken;
  }

  const LiveSnapshot& last = written.back();
  EXPECT_GE(TakenAt(last), kStop);
  EXPECT_LE(TakenAt(last), kStop + kInterval + kLookSlack);
  EXPECT_FALSE(last.acquiring);
  EXPECT_FALSE(last.programEnded);
  EXPECT_EQ(last.words, ReadSharedSpectrum());
  EXPECT_EQ(last.words[0x21], 500);
  EXPECT_EQ(last.words[EXPOSURE_WORD], 11);
  EXPECT_TRUE(TakenBetween(kStop + kInterval + kLookSlack, 20000).empty())
      << "nothing changed after the stop";
}

// How the program ends, and when: the last snapshot is written whatever the
// interval says, with the end flag and no run, and holds what the recovery
// file keeps of the run.
struct EndCase {
  const char* name;
  std::function<void(Millis at)> end;
  int exitCode;
  bool duringAPrompt;
};

class LiveSnapshotEndTest : public LiveSnapshotTest,
                            public ::testing::WithParamInterface<EndCase> {};

TEST_P(LiveSnapshotEndTest, TheLastSnapshotHasTheEndFlag) {
  ScheduleUntimedMeasurement(1000);
  headless::ScheduleSerialBytes(2500, std::vector<std::uint8_t>(40, 0x07), 50);
  if (GetParam().duringAPrompt) ScheduleExtendedKey(5000, SCAN_F5);
  constexpr Millis kEnd = 6300;  // within the interval after a write
  GetParam().end(kEnd);
  EXPECT_EQ(RunLoadedProgram(), GetParam().exitCode);

  const std::vector<LiveSnapshot>& written = Written();
  ASSERT_GE(written.size(), 3u);
  const LiveSnapshot& last = written.back();
  const LiveSnapshot& before = written[written.size() - 2];
  EXPECT_EQ(last.sequence, before.sequence + 1);
  EXPECT_LT(TakenAt(last) - TakenAt(before), kInterval) << "the end does not wait";
  EXPECT_GE(TakenAt(last), kEnd);
  EXPECT_TRUE(last.programEnded);
  EXPECT_FALSE(last.acquiring);
  EXPECT_FALSE(last.readoutMode);
  EXPECT_TRUE(std::none_of(written.begin(), written.end() - 1,
                           [](const LiveSnapshot& s) { return s.programEnded; }));
  EXPECT_EQ(last.words[0x08], 40);
  EXPECT_EQ(last.words[EXPOSURE_WORD], 4);
  EXPECT_EQ(ReadSpcFile(*RecoveryFilePath()), last.words) << "what the recovery file keeps";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LiveSnapshotEndTest,
    ::testing::Values(
        EndCase{"QuitSignal",
                [](Millis at) { headless::ScheduleQuitRequest(at, QuitCause::Signal); },
                EXIT_AFTER_SHUTDOWN, true},
        EndCase{"DisplayLost",
                [](Millis at) { headless::ScheduleQuitRequest(at, QuitCause::DisplayLost); },
                EXIT_AFTER_SHUTDOWN, false},
        EndCase{"SessionEndsTheProcess", [](Millis at) { headless::ScheduleSessionEnd(at, true); },
                STOPPED_BY_SCRIPT, true},
        EndCase{"Esc", [](Millis at) { headless::ScheduleKey(at, KEY_ESC); }, EXIT_AFTER_SHUTDOWN,
                false}),
    CaseName());

// A prompt holds the main flow for 10 s during a measurement: the snapshot
// follows the run meanwhile, its exposure with the seconds the prompt holds
// back from the screen and its counts with them.
TEST_F(LiveSnapshotTest, FollowsTheRunWhileAPromptIsOpen) {
  ScheduleUntimedMeasurement(1000);
  for (Millis at = 2025; at < 20000; at += 50)
    headless::ScheduleSerialByte(at, 0x20);
  ScheduleExtendedKey(5000, SCAN_F9);  // the sensitivity's prompt, until 15 s
  headless::ScheduleText(15000, "1");
  headless::ScheduleKey(15000, KEY_ENTER);
  headless::SetTimeLimitMs(17000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);

  ExpectPaced(Written());
  const auto held = TakenBetween(5500, 14999);
  ASSERT_GE(held.size(), 8u);
  for (std::size_t i = 1; i < held.size(); ++i) {
    EXPECT_LT(TakenAt(held[i]) - TakenAt(held[i - 1]), kInterval + kLookSlack);
    EXPECT_GT(held[i].words[EXPOSURE_WORD], held[i - 1].words[EXPOSURE_WORD]);
  }
  for (const LiveSnapshot& snapshot : held) {
    const Millis taken = TakenAt(snapshot);
    EXPECT_EQ(snapshot.words[EXPOSURE_WORD], (taken - 2000) / 1000) << taken;
    EXPECT_NEAR(snapshot.words[0x21], static_cast<int>((taken - 2025) / 50 + 1), 1) << taken;
  }
}

// The run's start and the receive error's time, through a measurement with
// a receive error and a read-out after it.
TEST_F(LiveSnapshotTest, TheRunsStartAndTheReceiveErrorsTime) {
  ScheduleUntimedMeasurement(1000);  // counting from 2 s
  headless::ScheduleSerialByte(4500, 0x10, LSR_CLEAN_BYTE | LSR_FRAMING_ERROR);
  ScheduleExtendedKey(7000, SCAN_F3);
  ScheduleExtendedKey(9000, SCAN_F8);
  std::vector<std::uint8_t> answer;
  for (int word = 0; word < 257; ++word)
    answer.insert(answer.end(), {0x00, static_cast<std::uint8_t>(word % 200)});
  answer.insert(answer.end(), {0xFF, 0xFF});
  headless::ScheduleSerialBytes(9500, answer, 9);
  ScheduleExtendedKey(18000, SCAN_PGDN);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_EQ(messageLine.caption, ShortString("RS-reading done"));

  ExpectPaced(Written());
  const auto beforeError = TakenBetween(2000, 4499);
  ASSERT_FALSE(beforeError.empty());
  EXPECT_FALSE(beforeError.back().lineError);
  EXPECT_EQ(beforeError.back().lastLineErrorSeconds, 0);
  const auto measuring = TakenBetween(4500, 6999);
  ASSERT_FALSE(measuring.empty());
  for (const LiveSnapshot& snapshot : measuring) {
    EXPECT_TRUE(snapshot.lineError);
    EXPECT_EQ(snapshot.lastLineErrorSeconds, WallSecondsAt(4500));
    EXPECT_EQ(snapshot.runStartSeconds, WallSecondsAt(2000));
  }
  const auto reading = TakenBetween(9000, 9500 + 516 * 9);
  ASSERT_FALSE(reading.empty());
  for (const LiveSnapshot& snapshot : reading) {
    EXPECT_TRUE(snapshot.acquiring);
    EXPECT_TRUE(snapshot.readoutMode);
    EXPECT_FALSE(snapshot.lineError) << "forgotten at the read-out's start";
    EXPECT_EQ(snapshot.lastLineErrorSeconds, WallSecondsAt(4500)) << "the last one seen";
    EXPECT_EQ(snapshot.runStartSeconds, WallSecondsAt(9000));
  }
  const LiveSnapshot& last = Written().back();
  EXPECT_FALSE(last.acquiring);
  EXPECT_FALSE(last.readoutMode);
  EXPECT_EQ(last.words, ReadSharedSpectrum());
  EXPECT_EQ(last.words[199], 199);
}

// A program refused its serial device (another program holds it) measures
// nothing of the instrument's and writes no snapshot: the port's snapshot is
// its owner's.
TEST_F(LiveSnapshotTest, NoneWithoutThePort) {
  headless::FailSerialOpen("in use by another program");
  ScheduleUntimedMeasurement(1000);
  headless::ScheduleKey(5000, KEY_ESC);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(err.find("live snapshot"), std::string::npos) << err;
}

// The snapshot's lock is held by another program (of the same port, on
// another device): nothing is written while it holds it, and that is said
// once; once it has let go, the next program writes.
TEST_F(LiveSnapshotTest, NoneWhileAnotherProgramKeepsIt) {
  fs::create_directories(file_.parent_path());
  const std::string owners = std::string(LIVE_SNAPSHOT_BYTES, 'x');
  WriteBytes(file_, owners);
  RecoveryLock other;
  ASSERT_EQ(TakeRecoveryLock(WriterLockFile(file_), other), 0);
  ScheduleUntimedMeasurement(1000);
  headless::ScheduleKey(5000, KEY_ESC);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadBytes(file_), owners);
  EXPECT_EQ(err,
            "cannot keep the live snapshot: " + file_.string() + " is kept by another program\n");

  ReleaseRecoveryLock(other);
  LoadProgram();
  headless::ScheduleKey(5000, KEY_ESC);
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  const auto snapshot = ReadLiveSnapshotFile(file_);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_TRUE(snapshot->programEnded);
}

// The snapshot cannot be written (a folder stands where the file goes) from
// the start until 10 s into a measurement: one line on stderr, nothing on the
// screen, the run as it would be; once the way is free it is written again.
TEST_F(LiveSnapshotTest, AFailedWriteIsReportedOnceAndDisturbsNothing) {
  fs::create_directories(file_ / "in-the-way");
  constexpr Millis kCleared = 10000;
  headless::SetTimeObserver([this](Millis now) {
    if (now >= kCleared && fs::exists(file_ / "in-the-way")) fs::remove_all(file_);
    Look();
  });
  ScheduleUntimedMeasurement(1000);
  headless::ScheduleSerialBytes(2500, std::vector<std::uint8_t>(100, 0x50), 100);
  ScheduleExtendedKey(15300, SCAN_F3);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.rfind("cannot keep the live snapshot: " + file_.string() + ": ", 0), 0) << err;
  EXPECT_EQ(messageLine.caption, ShortString("Measurement terminated"));
  EXPECT_EQ(spectrum[0x51].load(), 100);
  EXPECT_EQ(spectrum[EXPOSURE_WORD].load(), 13);

  const std::vector<LiveSnapshot>& written = Written();
  ExpectPaced(written);
  EXPECT_GE(TakenAt(written.front()), kCleared);
  EXPECT_LT(TakenAt(written.front()), kCleared + kInterval + kLookSlack);
  EXPECT_EQ(written.back().words, ReadSharedSpectrum());
}

}  // namespace
}  // namespace spectro::test
