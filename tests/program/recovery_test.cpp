// The recovery file, kept while the program runs in-process on the virtual
// clock, in a state directory of the test's own.
#include "program/recovery_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/spectrum_format.h"
#include "port/headless/serial_script.h"
#include "program/recovery_location.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/case_name.h"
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

#ifdef _WIN32
constexpr const char* kDevice = "COM2";
constexpr const char* kFileName = "last-COM2.SPC";
#else
constexpr const char* kDevice = "/dev/ttyS1";
constexpr const char* kFileName = "last-ttyS1.SPC";
#endif

// The recovery file's lines of what a run wrote on stderr. On Windows the live
// snapshot shares the recovery file's folder, and an obstacle there costs it
// its own line too.
std::string RecoveryLines(const std::string& err) {
  std::istringstream in(err);
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("cannot keep the live snapshot: ", 0) != 0) lines += line + "\n";
  }
  return lines;
}

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // First: it points XDG_STATE_HOME (LOCALAPPDATA) at a scratch directory of its own.
    LoadProgram();
    base_.emplace(RecoveryBaseVariable(), dir_.string());
  }

  std::optional<SpectrumWords> Saved() const { return ReadSpcFile(file_); }
  ScratchDirectory scratch_{"recovery"};
  const fs::path& dir_ = scratch_.path();
  std::optional<ScopedVariable> base_;
  ScopedVariable device_{"SPECTRO_DEVICE", kDevice};
  fs::path file_ = dir_ / "spectro" / kFileName;
};

TEST_F(RecoveryTest, NoRunNoFile) {
  headless::ScheduleKey(5000, KEY_ESC);
  EXPECT_EQ(RunLoadedProgram(), 0);
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RecoveryTest, WrittenEveryThirtySecondsWhileMeasuring) {
  ScheduleUntimedMeasurement(1000);
  headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(10, 0x20), 100);
  headless::SetTimeLimitMs(29000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_FALSE(fs::exists(file_)) << "not before the first 30 s of the run";

  LoadProgram();
  ScheduleUntimedMeasurement(1000);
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
  ScheduleUntimedMeasurement(1000);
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
  ScheduleUntimedMeasurement(1000);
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
  ScheduleUntimedMeasurement(1000);  // counting begins at 2 s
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
  ScheduleUntimedMeasurement(1000);
  headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(4, 0x50), 100);
  ScheduleExtendedKey(100000, SCAN_F3);
  headless::SetPollStepMs(10);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const std::string err = RecoveryLines(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("recovery file"), std::string::npos);
  EXPECT_EQ(messageLine.caption, ShortString("Measurement terminated"));
  EXPECT_EQ(spectrum[0x51].load(), 4);
  EXPECT_GE(spectrum[0].load(), 97);
}

// Two programs on two ports, one after the other in one state directory (in
// one process, as the in-process runs must be): each run is in its port's own
// file, none replaced by the other's.
TEST_F(RecoveryTest, EachPortKeepsItsOwnFile) {
#ifdef _WIN32
  const std::vector<std::string> devices = {"COM1", "\\\\.\\COM2", "COM7", "COM8"};
  const std::vector<std::string> names = {"last-COM1.SPC", "last-COM2.SPC", "last-COM7.SPC",
                                          "last-COM8.SPC"};
#else
  // Names only: the in-process runs' scripted device opens no path.
  const std::vector<std::string> devices = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0",
                                            "/dev/ttyUSB1"};
  const std::vector<std::string> names = {"last-ttyS0.SPC", "last-ttyS1.SPC", "last-ttyUSB0.SPC",
                                          "last-ttyUSB1.SPC"};
#endif
  for (std::size_t run = 0; run < devices.size(); ++run) {
    LoadProgram();
    const ScopedVariable device("SPECTRO_DEVICE", devices[run]);
    ScheduleUntimedMeasurement(1000);
    headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(run + 1, 0x10), 50);
    headless::ScheduleKey(5000, KEY_ESC);
    ASSERT_EQ(RunLoadedProgram(), 0);
    EXPECT_EQ(RecoveryFilePath(), dir_ / "spectro" / names[run]);
  }
  for (std::size_t run = 0; run < devices.size(); ++run) {
    const auto saved = ReadSpcFile(dir_ / "spectro" / names[run]);
    ASSERT_TRUE(saved.has_value()) << names[run];
    EXPECT_EQ((*saved)[0x11], run + 1) << names[run];
  }
}

// What a run leaves in the recovery file of its port: the file that another
// program holding the port keeps (here, as it would have written it).
class ForeignFileTest : public RecoveryTest {
 protected:
  void SetUp() override {
    RecoveryTest::SetUp();
    fs::create_directories(dir_ / "spectro");
    WriteBytes(*RecoveryFilePath(), SpcFileBytes(owners_));
  }
  // F3, some events, Esc: the run of a program that ends during its run.
  static int MeasureAndEnd() {
    ScheduleUntimedMeasurement(1000);
    headless::ScheduleSerialBytes(3000, std::vector<std::uint8_t>(5, 0x33), 50);
    headless::ScheduleKey(6000, KEY_ESC);
    return RunLoadedProgram();
  }
  const SpectrumWords owners_ = FilledSpectrum(7);
};

// A second program refused the port (another program holds it) measures
// nothing of the instrument's: it writes nothing over the owner's file, and
// says why once.
TEST_F(ForeignFileTest, AProgramRefusedThePortLeavesItAlone) {
  headless::FailSerialOpen("in use by another program");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MeasureAndEnd(), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadSpcFile(*RecoveryFilePath()), owners_);
  const std::string line = "cannot keep the recovery file: " + RecoveryFilePath()->string() +
                           " belongs to the program that holds " + kDevice + "\n";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find("cannot keep"), err.rfind("cannot keep")) << "once: " << err;
}

// The file's lock is held by another program (a name of another device that
// gives the same file, a second PC on the same home directory): nothing is
// written while it holds it; once it has let go, the next program takes it.
TEST_F(ForeignFileTest, AFileKeptByAnotherProgramIsLeftAlone) {
  RecoveryLock other;
  ASSERT_EQ(TakeRecoveryLock(dir_ / "spectro" / (std::string(".") + kFileName + ".lock"), other),
            0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MeasureAndEnd(), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadSpcFile(file_), owners_);
  EXPECT_EQ(err,
            "cannot keep the recovery file: " + file_.string() + " is kept by another program\n");

  ReleaseRecoveryLock(other);
  LoadProgram();
  EXPECT_EQ(MeasureAndEnd(), 0);
  const auto saved = Saved();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)[0x34], 5);
}

// What stands where the file or its directory should be, and the line that
// says so, with no reason left over from an earlier call.
struct ObstacleCase {
  const char* name;
  std::function<void(const fs::path& directory, const fs::path& file)> place;
  std::string (*line)(const fs::path& directory, const fs::path& file);
};

class RecoveryObstacleTest : public RecoveryTest,
                             public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(RecoveryObstacleTest, TheErrorSaysWhatIsWrong) {
  const fs::path file = *RecoveryFilePath();
  const fs::path directory = file.parent_path();
  GetParam().place(directory, file);
  ScheduleUntimedMeasurement(1000);
  headless::ScheduleKey(5000, KEY_ESC);
  ::testing::internal::CaptureStderr();
  errno = EINTR;  // as a wait of the window binding leaves it
  EXPECT_EQ(RunLoadedProgram(), 0);
  const std::string err = RecoveryLines(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(err, "cannot keep the recovery file: " + GetParam().line(directory, file) + "\n");
}

std::vector<ObstacleCase> ObstacleCases() {
  std::vector<ObstacleCase> cases = {
      {"FileIsADirectory",
       [](const fs::path& directory, const fs::path& file) {
         fs::create_directories(directory);
         fs::create_directory(file);
       },
       [](const fs::path&, const fs::path& file) {
         return file.string() + " is a directory, not a file";
       }},
      {"DirectoryIsAFile",
       [](const fs::path& directory, const fs::path&) { WriteBytes(directory, "x"); },
       [](const fs::path& directory, const fs::path&) {
         return directory.string() + " is a file, not a directory";
       }},
  };
#ifndef _WIN32
  const std::vector<ObstacleCase> linuxCases = {
      {"FileIsAFifo",
       [](const fs::path& directory, const fs::path& file) {
         fs::create_directories(directory);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       [](const fs::path&, const fs::path& file) {
         return file.string() + " is a FIFO, not a file";
       }},
      {"FileIsALinkToDevNull",
       [](const fs::path& directory, const fs::path& file) {
         fs::create_directories(directory);
         fs::create_symlink("/dev/null", file);
       },
       [](const fs::path&, const fs::path& file) {
         return file.string() + " is a link to /dev/null, a character device, not a file";
       }},
      {"FileIsALinkToItself",
       [](const fs::path& directory, const fs::path& file) {
         fs::create_directories(directory);
         fs::create_symlink(file.filename(), file);
       },
       [](const fs::path&, const fs::path& file) {
         return file.string() + ": " + std::strerror(ELOOP);
       }},
      {"DirectoryIsALinkToNothing",
       [](const fs::path& directory, const fs::path&) {
         fs::create_symlink(directory.parent_path() / "gone", directory);
       },
       [](const fs::path& directory, const fs::path&) {
         return directory.string() + " is a link to " +
                (directory.parent_path() / "gone").string() + ", which does not exist";
       }},
  };
  cases.insert(cases.end(), linuxCases.begin(), linuxCases.end());
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Obstacles, RecoveryObstacleTest, ::testing::ValuesIn(ObstacleCases()),
                         CaseName());

struct FileNameCase {
  const char* name;
  const char* device;
  const char* fileName;
};

class RecoveryFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(RecoveryFileNameTest, NamesTheFileAfterThePort) {
  EXPECT_EQ(RecoveryFileName(GetParam().device), GetParam().fileName);
}

std::vector<FileNameCase> FileNameCases() {
  return {
#ifdef _WIN32
      {"DefaultOfCom2", "\\\\.\\COM2", "last-COM2.SPC"},
      {"DefaultOfCom1", "\\\\.\\COM1", "last-COM1.SPC"},
      {"Named", "COM7", "last-COM7.SPC"},
      {"InSmallLetters", "com7", "last-COM7.SPC"},
      {"TwoDigits", "\\\\.\\com12", "last-COM12.SPC"},
      {"WithSlashes", "//./COM3", "last-COM3.SPC"},
      {"OddCharacters", "COM7:", "last-COM7_.SPC"},
#else
      {"DefaultOfCom2", "/dev/ttyS1", "last-ttyS1.SPC"},
      {"DefaultOfCom1", "/dev/ttyS0", "last-ttyS0.SPC"},
      {"UsbAdapter", "/dev/ttyUSB1", "last-ttyUSB1.SPC"},
      {"PseudoTerminal", "/dev/pts/3", "last-pts-3.SPC"},
      {"UdevLink", "/dev/spectrometer", "last-spectrometer.SPC"},
      {"ById", "/dev/serial/by-id/usb-FTDI_FT232R_A9-if00-port0",
       "last-serial-by-id-usb-FTDI_FT232R_A9-if00-port0.SPC"},
      {"OutsideDev", "/tmp/instrument", "last-tmp-instrument.SPC"},
      {"Relative", "ttyUSB0", "last-ttyUSB0.SPC"},
      {"Untidy", "/dev//../dev/./ttyS1", "last-ttyS1.SPC"},
      {"OddCharacters", "/dev/my port:1", "last-my_port_1.SPC"},
#endif
  };
}

INSTANTIATE_TEST_SUITE_P(Devices, RecoveryFileNameTest, ::testing::ValuesIn(FileNameCases()),
                         CaseName());

// Linux's rules; Windows' are in tests/files/win32/files_win32_test.cpp.
#ifndef _WIN32
// A directory the program makes is the operator's own; one it finds, or one a
// link leads to, keeps its mode (a group's shared folder its group bits).
TEST_F(RecoveryTest, SetsTheModeOnlyOfDirectoriesItMakes) {
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
  const fs::path found = dir_ / "found";
  fs::create_directories(found / "spectro");
  ASSERT_EQ(chmod((found / "spectro").c_str(), 02775), 0);
  const fs::path linked = dir_ / "linked";
  fs::create_directory(linked);
  fs::create_directory_symlink(shared, linked / "spectro");
  const fs::path fresh = dir_ / "fresh" / "state";

  const mode_t umaskBefore = umask(022);
  for (const fs::path& base : {found, linked, fresh}) {
    LoadProgram();
    const ScopedVariable state("XDG_STATE_HOME", base.string());
    ScheduleUntimedMeasurement(1000);
    headless::ScheduleKey(5000, KEY_ESC);
    ASSERT_EQ(RunLoadedProgram(), 0);
    ASSERT_TRUE(fs::exists(*RecoveryFilePath())) << base;
  }
  umask(umaskBefore);
  const auto mode = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode(found / "spectro"), 02775u);
  EXPECT_EQ(mode(shared), 02775u);
  EXPECT_EQ(mode(dir_ / "fresh"), 0700u);
  EXPECT_EQ(mode(fresh), 0700u);
  EXPECT_EQ(mode(fresh / "spectro"), 0700u);
}

TEST(RecoveryPath, FollowsTheBaseDirectoryRules) {
  const char* home = std::getenv("HOME");
  const char* state = std::getenv("XDG_STATE_HOME");
  const std::string savedHome = home ? home : "";
  const std::string savedState = state ? state : "";
  const ScopedVariable device("SPECTRO_DEVICE", "/dev/ttyS1");
  setenv("HOME", "/home/operator", 1);
  setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
  EXPECT_EQ(RecoveryFilePath(), fs::path("/var/tmp/state/spectro/last-ttyS1.SPC"));
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(RecoveryFilePath(), fs::path("/home/operator/.local/state/spectro/last-ttyS1.SPC"));
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(RecoveryFilePath(), fs::path("/home/operator/.local/state/spectro/last-ttyS1.SPC"));
  unsetenv("HOME");
  EXPECT_EQ(RecoveryFilePath(), std::nullopt);
  if (home) setenv("HOME", savedHome.c_str(), 1);
  if (state) setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

#endif  // _WIN32

}  // namespace
}  // namespace spectro::test
