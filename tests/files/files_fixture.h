// The started program on the headless console, in a fresh working directory of
// its own, with the file operations driven through the key loop. The fault
// seam of file_faults.h starts each test with nothing armed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "files/spectrum_format.h"
#include "screen/panel.h"
#include "state/short_string.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/message_line.h"
#include "support/scratch_directory.h"
#include "support/state_fixture.h"

namespace spectro::test {

// The keys, buttons and extension of one of the two formats.
struct FileFormat {
  const char* name;
  std::uint8_t loadKey;
  std::uint8_t saveKey;
  Panel* loadButton;
  Panel* saveButton;
  const char* extension;
};
extern const FileFormat kSpcFormat;
extern const FileFormat kDatFormat;

// Names a case of two combined parameters after both their `name` fields.
struct PairName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name;
  }
};

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The key of an operation, then `baseName` and Enter once it asks; runs the
  // key loop until it waits for the next key.
  void Operate(std::uint8_t scanCode, std::string_view baseName);
  // The same, without Enter: the operation stays at its prompt.
  void OperateUntilPrompt(std::uint8_t scanCode, std::string_view typed);

  // Runs the key loop until it waits for a key the script does not hold.
  void RunKeys();

  std::filesystem::path directory_;

 private:
  std::unique_ptr<ScratchDirectory> scratch_;
  std::filesystem::path previous_;
};

// A small spectrum: exposure 300 s, channel 1 one count, channel 2 0x1234,
// channel 256 full, the others 0.
SpectrumWords SmallSpectrum();

// `before`, the name, `after`: a message of the file operations.
ShortString Message(const char* before, std::string_view name, const char* after);

}  // namespace spectro::test
