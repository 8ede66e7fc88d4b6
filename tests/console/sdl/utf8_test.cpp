#include "console/sdl/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace spectro {
namespace {

struct Utf8Case {
  const char* name;
  const char* text;
  std::u32string characters;
};

class DecodeUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(DecodeUtf8Test, GivesTheCharacters) {
  EXPECT_EQ(DecodeUtf8(GetParam().text), GetParam().characters);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeUtf8Test,
    ::testing::Values(Utf8Case{"Ascii", "a1 ", U"a1 "}, Utf8Case{"TwoBytes", "\xC3\xA9", U"\u00E9"},
                      Utf8Case{"ThreeBytes", "\xE2\x96\x91", U"\u2591"},
                      Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
                      Utf8Case{"Mixed", "a\xC3\xBC\xE2\x82\xAC", U"a\u00FC\u20AC"},
                      Utf8Case{"StrayContinuationSkipped",
                               "\x80"
                               "a",
                               U"a"},
                      Utf8Case{"TruncatedAtTheEnd", "a\xC3", U"a"},
                      Utf8Case{"TruncatedBeforeACharacter",
                               "\xE2\x82"
                               "b",
                               U"b"},
                      Utf8Case{"OverlongTwoBytes",
                               "\xC0\xAF"
                               "c",
                               U"c"},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", U""},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", U""},
                      Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", U""},
                      Utf8Case{"LastCharacter", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
                      Utf8Case{"InvalidLeadByte",
                               "\xF8"
                               "d",
                               U"d"}),
    CaseName());

}  // namespace
}  // namespace spectro
