#include "files/files_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "console/console.h"
#include "console/framebuffer.h"
#include "core/acquisition_state.h"
#include "core/key_loop.h"
#include "files/file_faults.h"
#include "measure/file_calls.h"
#include "screen/layout.h"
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
  InstallFileCalls(PosixFileCalls());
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

std::vector<std::string> FilesTest::Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

SpectrumWords SmallSpectrum() {
  SpectrumWords words{};
  words[0] = 300;
  words[1] = 1;
  words[2] = 0x1234;
  words[256] = 65535;
  return words;
}

std::string SmallSpcFile() {
  std::string bytes(SPC_FILE_BYTES, '\0');
  bytes[0] = 44;  // 300 = 1 * 256 + 44, the low byte first
  bytes[1] = 1;
  bytes[2] = 1;
  bytes[4] = 0x34;
  bytes[5] = 0x12;
  bytes[512] = '\xFF';
  bytes[513] = '\xFF';
  return bytes;
}

std::string SmallDatFile() {
  const std::string crLf = {char{13}, char{10}};
  std::string text = "300" + crLf + "1" + crLf + "4660" + crLf;
  for (int c = 3; c <= 255; ++c)
    text += "0" + crLf;
  return text + "65535" + crLf;
}

ShortString Message(const char* before, std::string_view name, const char* after) {
  return ShortString(before) + name + after;
}

void SetSpectrum(const SpectrumWords& words) {
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    spectrum[i] = words[i];
}

SpectrumWords CurrentSpectrum() {
  SpectrumWords words{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    words[i] = spectrum[i];
  return words;
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadBytes(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return {};
  std::string bytes(size, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

}  // namespace spectro::test
