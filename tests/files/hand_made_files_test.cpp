// The hand-made spectrum files of tests/data loaded with F4 and F6, as an
// operator would load files that came from elsewhere.
#include <string>

#include "files/files_fixture.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/message_line.h"

namespace spectro::test {
namespace {

SpectrumWords UpToCtrlZ() {
  SpectrumWords words{};
  words[0] = 600;
  words[1] = 5;
  words[2] = 7;
  return words;
}

struct HandMadeCase {
  const char* name;
  const char* file;
  bool loads;
  SpectrumWords expected;  // when it loads
};

class HandMadeFileTest : public FilesTest, public ::testing::WithParamInterface<HandMadeCase> {};

TEST_P(HandMadeFileTest, LoadsAsTheFileSays) {
  const HandMadeCase& c = GetParam();
  const std::string extension = std::filesystem::path(c.file).extension().string();
  WriteBytes("DATA" + extension, ReadBytes(HandMadeFile(c.file)));
  const SpectrumWords before = FilledSpectrum(3);
  WriteSharedSpectrum(before);
  Operate(extension == ".SPC" ? SCAN_F4 : SCAN_F6, "DATA");
  if (c.loads) {
    EXPECT_EQ(ReadSharedSpectrum(), c.expected);
    EXPECT_EQ(messageLine.caption, ShortString("File DATA" + extension + " is loaded"));
  } else {
    EXPECT_EQ(ReadSharedSpectrum(), before);
    EXPECT_TRUE(ErrorShown("File read error"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HandMadeFileTest,
    ::testing::Values(HandMadeCase{"LfLineEnds", "lf.dat", true, HandMadeSpectrum()},
                      HandMadeCase{"CrLineEnds", "cr.dat", true, HandMadeSpectrum()},
                      HandMadeCase{"CtrlZEndsTheFile", "ctrl_z.dat", true, UpToCtrlZ()},
                      HandMadeCase{"HexFFFF", "hex_ffff.dat", true, FilledSpectrum(MAX_COUNT)},
                      HandMadeCase{"SpcOneByteShort", "short_513.SPC", false, {}},
                      HandMadeCase{"SpcOneByteLonger", "long_515.SPC", true, HandMadeSpectrum()}),
    CaseName());

}  // namespace
}  // namespace spectro::test
