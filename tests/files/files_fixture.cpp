#include "files/files_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "console/console.h"
#include "console/framebuffer.h"
#include "files/file_calls.h"
#include "files/file_faults.h"
#include "files/live_snapshot.h"
#include "port/port_constants.h"
#include "program/key_loop.h"
#include "program/recovery_file.h"
#include "program/recovery_location.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"

namespace spectro::test {

namespace fs = std::filesystem;

const FileFormat kSpcFormat{"Spc", SCAN_F4, SCAN_F5, &loadSpcButton, &saveSpcButton, ".SPC"};
const FileFormat kDatFormat{"Dat", SCAN_F6, SCAN_F7, &loadDatButton, &saveDatButton, ".dat"};

namespace {
constexpr headless::Millis kKeyDelay = 100;

// The file calls counted and failed here are those of the file operations
// alone: the program's live snapshot is kept by the test itself (it holds the
// snapshot's lock for the whole test program), so the program writes none.
void KeepTheLiveSnapshotFromTheProgram() {
  static RecoveryLock held;
  if (held.handle != -1) return;
  std::string problem;
  const auto snapshot = LiveSnapshotPath(PORT_NUMBER, problem);
  ASSERT_TRUE(snapshot.has_value()) << problem;
  fs::create_directories(snapshot->parent_path());
  ASSERT_EQ(TakeRecoveryLock(WriterLockFile(*snapshot), held), 0);
}
}  // namespace

void FilesTest::SetUp() {
  ResetFileCalls();
  scratch_ = std::make_unique<ScratchDirectory>("files");
  directory_ = scratch_->path();
  previous_ = fs::current_path();
  fs::current_path(directory_);
  LoadProgram();
  KeepTheLiveSnapshotFromTheProgram();
  ::testing::internal::CaptureStderr();  // the program's line that it keeps no snapshot
  const int code = RunLoadedProgram();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(code, STOPPED_BY_SCRIPT);
}

void FilesTest::TearDown() {
  InstallFileCalls(SystemFileCalls());
  fs::current_path(previous_);
  scratch_.reset();
}

void FilesTest::RunKeys() {
  try {
    RunKeyLoop();
  } catch (const headless::Stopped&) {
    // the script has no more keys: the loop waits for the next one
  }
}

void FilesTest::Operate(std::uint8_t scanCode, std::string_view baseName) {
  const headless::Millis at = headless::NowMs() + kKeyDelay;
  headless::ScheduleExtendedKey(at, scanCode);
  headless::ScheduleText(at, baseName);
  headless::ScheduleKey(at, KEY_ENTER);
  RunKeys();
}

void FilesTest::OperateUntilPrompt(std::uint8_t scanCode, std::string_view typed) {
  const headless::Millis at = headless::NowMs() + kKeyDelay;
  headless::ScheduleExtendedKey(at, scanCode);
  headless::ScheduleText(at, typed);
  RunKeys();
}

SpectrumWords SmallSpectrum() {
  SpectrumWords words{};
  words[0] = 300;
  words[1] = 1;
  words[2] = 0x1234;
  words[256] = 65535;
  return words;
}

ShortString Message(const char* before, std::string_view name, const char* after) {
  return ShortString(before) + name + after;
}

}  // namespace spectro::test
