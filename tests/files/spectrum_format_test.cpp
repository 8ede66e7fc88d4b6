// The ".dat" read form on small fixtures, and the bound of the text written.
// The bytes of both formats are checked on the files the program saves.
#include "files/spectrum_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/dat_reader.h"
#include "support/case_name.h"

namespace spectro::test {
namespace {

TEST(DatFormat, LongestFileHasFiveDigitsOnEveryLine) {
  SpectrumWords words{};
  words.fill(10000);
  EXPECT_EQ(EncodeDat(words).size, DAT_MAX_FILE_BYTES);
}

struct ReadCase {
  std::string name;
  std::string text;
  std::vector<std::uint16_t> first;  // the first words; all later ones are 0
};

class DatReadForm : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DatReadForm, GivesTheWords) {
  SpectrumWords expected{};
  std::copy(GetParam().first.begin(), GetParam().first.end(), expected.begin());
  EXPECT_EQ(ReadDat(GetParam().text), expected);
  // Fed a byte at a time, the reader comes to the same words.
  DatReader reader;
  for (char c : GetParam().text)
    FeedDat(reader, std::string_view(&c, 1));
  EXPECT_EQ(FinishDat(reader), expected);
}

std::string Lines(int count, const std::string& end) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += std::to_string(i) + end;
  return text;
}

std::vector<std::uint16_t> Counting(int count) {
  std::vector<std::uint16_t> words;
  for (int i = 1; i <= count; ++i)
    words.push_back(static_cast<std::uint16_t>(i));
  return words;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DatReadForm,
    ::testing::Values(
        ReadCase{"CrLfLines", "5\r\n6\r\n7\r\n", {5, 6, 7}}, ReadCase{"Empty", "", {}},
        ReadCase{"BlankLines", "\r\n\r\n5\r\n\r\n\r\n6\r\n", {5, 6}},
        ReadCase{"TabsAndSpaces", "\t5\t\r\n \t 6 \r\n", {5, 6}},
        ReadCase{"OtherControlCharacters", std::string("\0\x01\x1F", 3) + "7\r\n\x1B 8", {7, 8}},
        ReadCase{"TwoNumbersOnALine", "5 6\r\n7\r\n", {5, 7}},
        ReadCase{"RestOfTheLineSkipped", "5 x y\r\n7\tz\r\n", {5, 7}},
        ReadCase{"FewerThan257Values", "1\r\n2\r\n3", {1, 2, 3}},
        ReadCase{"MoreThan257Values", Lines(300, "\r\n"), Counting(257)},
        ReadCase{"CtrlZEndsTheFile", "1\r\n2\r\n\x1A\r\n3\r\n", {1, 2}},
        ReadCase{"CtrlZEndsAToken", "1\r\n2\x1A\r\n3\r\n", {1, 2}},
        ReadCase{"CtrlZInTheRestOfALine", "1 x\x1A\r\n3\r\n", {1}},
        ReadCase{"Decimal70000KeepsItsLow16Bits", "70000\r\n", {4464}},
        ReadCase{"MinusOne", "-1\r\n", {65535}}, ReadCase{"PlusSign", "+7\r\n", {7}},
        ReadCase{"LeadingZeros", "00042\r\n", {42}}, ReadCase{"HexFFFF", "$FFFF\r\n", {65535}},
        ReadCase{"HexLowerCase", "$ab\r\n", {0xAB}},
        ReadCase{"HexWithSign", "-$1\r\n+$10\r\n", {65535, 16}},
        ReadCase{"HexBitPattern", "$FFFFFFFF\r\n$12345678\r\n", {65535, 0x5678}},
        ReadCase{"SignedDecimalLimits", "2147483647\r\n-2147483648\r\n", {65535, 0}},
        ReadCase{"DecimalAboveTheRange", "1\r\n2147483648\r\n3\r\n", {1}},
        ReadCase{"DecimalBelowTheRange", "1\r\n-2147483649\r\n3\r\n", {1}},
        ReadCase{"HexBeyond32Bits", "1\r\n$100000000\r\n3\r\n", {1}},
        ReadCase{"NotANumberEndsTheReading", "1\r\n2\r\nx\r\n4\r\n", {1, 2}},
        ReadCase{"DigitsThenALetter", "1\r\n12a\r\n4\r\n", {1}},
        ReadCase{"SignAlone", "1\r\n-\r\n4\r\n", {1}},
        ReadCase{"DollarAlone", "1\r\n$\r\n4\r\n", {1}},
        ReadCase{"TwoSigns", "1\r\n+-4\r\n4\r\n", {1}},
        ReadCase{"SignAfterDollar", "1\r\n$-4\r\n4\r\n", {1}},
        ReadCase{"DollarAfterDigits", "1\r\n1$4\r\n4\r\n", {1}},
        ReadCase{"HexDigitsWithoutDollar", "1\r\nFF\r\n4\r\n", {1}},
        ReadCase{"DecimalPoint", "1\r\n2.5\r\n4\r\n", {1}},
        ReadCase{"CharactersAbove127", "1\r\n\xB2\r\n4\r\n", {1}},
        ReadCase{"LfOnlyLines", Lines(257, "\n"), Counting(257)},
        ReadCase{"CrOnlyLines", Lines(257, "\r"), Counting(257)},
        ReadCase{"LfCrLines", "1\n\r2\n\r3", {1, 2, 3}}),
    CaseName());

}  // namespace
}  // namespace spectro::test
