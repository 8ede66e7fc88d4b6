// What the tool takes for a spectrum file, and what it says of the others.
#include "spectro_tool/spectrum_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct SpcCase {
  std::string name;
  std::size_t size;  // the fixture's file cut to or padded to this size
  bool ok;
  std::string message;  // the problem or the warning; empty for none
};

class SpcFiles : public ::testing::TestWithParam<SpcCase> {};

TEST_P(SpcFiles, AreSpectraFrom514Bytes) {
  std::string file = SpcFileBytes(FixtureSpectrum());
  file.resize(GetParam().size, '\x55');
  const std::vector<std::uint8_t> bytes = Bytes(file);
  const std::size_t head = std::min<std::size_t>(bytes.size(), SPC_FILE_BYTES);
  const Decoded decoded = DecodeSpcFile(std::span(bytes.data(), head), bytes.size());
  EXPECT_EQ(decoded.ok, GetParam().ok);
  EXPECT_EQ(decoded.ok ? decoded.warning : decoded.problem, GetParam().message);
  if (GetParam().ok) {
    EXPECT_EQ(decoded.words, FixtureSpectrum());
    EXPECT_TRUE(decoded.problem.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SpcFiles,
    ::testing::Values(
        SpcCase{"Exact", 514, true, ""},
        SpcCase{"Longer", 600, true,
                "the first 514 of its 600 bytes read: a .SPC spectrum file has 514, the rest "
                "is ignored"},
        SpcCase{"OneByteShort", 513, false, "not a .SPC spectrum file: 513 bytes, not 514"},
        SpcCase{"Empty", 0, false, "not a .SPC spectrum file: 0 bytes, not 514"},
        SpcCase{"OneByte", 1, false, "not a .SPC spectrum file: 1 byte, not 514"}),
    CaseName());

struct DatCase {
  std::string name;
  std::string text;
  bool ok;
  std::string problem;
};

class DatFiles : public ::testing::TestWithParam<DatCase> {};

TEST_P(DatFiles, AreSpectraWithAll257Numbers) {
  const Decoded decoded = DecodeDatFile(GetParam().text, GetParam().text.size());
  EXPECT_EQ(decoded.ok, GetParam().ok);
  EXPECT_EQ(decoded.problem, GetParam().problem);
  EXPECT_TRUE(decoded.warning.empty());
}

std::string Numbers(int count, const std::string& lineEnd) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += std::to_string(i) + lineEnd;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DatFiles,
    ::testing::Values(
        DatCase{"AsWritten", DatFileText(FixtureSpectrum()), true, ""},
        DatCase{"LfLineEnds", Numbers(257, "\n"), true, ""},
        DatCase{"MoreAfterThe257th", Numbers(257, "\r\n") + "junk\r\n", true, ""},
        DatCase{"LastWithoutLineEnd", Numbers(256, "\r\n") + "256", true, ""},
        DatCase{"Empty", "", false, "not a .dat spectrum file: empty"},
        DatCase{"Short", Numbers(12, "\r\n"), false,
                "not a .dat spectrum file: it ends after 12 of its 257 numbers (the exposure "
                "and 256 channels)"},
        DatCase{"CtrlZ", Numbers(3, "\r\n") + "\x1A" + Numbers(300, "\r\n"), false,
                "not a .dat spectrum file: a Ctrl-Z on line 4 ends it after 3 of its 257 "
                "numbers (the exposure and 256 channels)"},
        DatCase{"NotANumber", "600\r\n5\r\n\r\nfive\r\n", false,
                "not a .dat spectrum file: line 4: 'five' is not a number"},
        DatCase{"LastTokenNotANumber", Numbers(256, "\r\n") + "x1", false,
                "not a .dat spectrum file: line 257: 'x1' is not a number"},
        DatCase{"CsvInDisguise", "channel,counts\r\n1,5\r\n", false,
                "not a .dat spectrum file: line 1: 'channel,counts' is not a number"},
        DatCase{"LongToken", "600\n" + std::string(40, 'z') + "\n", false,
                "not a .dat spectrum file: line 2: 'zzzzzzzzzzzzzzzzzzzzzzzz...' is not a "
                "number"}),
    CaseName());

TEST(DatFiles, LargerThanAMebibyteIsNoSpectrumUnread) {
  const Decoded decoded = DecodeDatFile("", DAT_MOST_FILE_BYTES + 1);
  EXPECT_FALSE(decoded.ok);
  EXPECT_EQ(decoded.problem, "not a .dat spectrum file: 1048577 bytes, more than 1 MiB");
}

TEST(DatFiles, GiveTheWordsTheProgramLoads) {
  // Hexadecimal, negative and wrapped values, and text after a number, as the
  // program reads them.
  std::string text = "$258\r\n-1\r\n70000\r\n5 6\r\n";
  text += Numbers(253, "\r\n");
  const Decoded decoded = DecodeDatFile(text, text.size());
  ASSERT_TRUE(decoded.ok) << decoded.problem;
  EXPECT_EQ(decoded.words[0], 0x258);
  EXPECT_EQ(decoded.words[1], 65535);
  EXPECT_EQ(decoded.words[2], 4464);
  EXPECT_EQ(decoded.words[3], 5);
  EXPECT_EQ(decoded.words[4], 0);
  EXPECT_EQ(decoded.words[256], 252);
}

}  // namespace
}  // namespace spectro::tool::test
