#include "files/files_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "console/console.h"
#include "console/framebuffer.h"
#include "files/file_calls.h"
#include "files/file_faults.h"
#include "program/key_loop.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"

namespace spectro::test {

namespace fs = std::filesystem;

const FileFormat kSpcFormat{"Spc", SCAN_F4, SCAN_F5, &loadSpcButton, &saveSpcButton, ".SPC"};
const FileFormat kDatFormat{"Dat", SCAN_F6, SCAN_F7, &loadDatButton, &saveDatButton, ".dat"};

namespace {
constexpr headless::Millis kKeyDelay = 100;
}  // namespace

void FilesTest::SetUp() {
  ResetFileCalls();
  scratch_ = std::make_unique<ScratchDirectory>("files");
  directory_ = scratch_->path();
  previous_ = fs::current_path();
  fs::current_path(directory_);
  LoadProgram();
  ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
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
