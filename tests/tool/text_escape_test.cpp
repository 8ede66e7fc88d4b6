// File names made safe for JSON, XML and one-line fields.
#include "spectro_tool/text_escape.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace spectro::tool::test {
namespace {

struct EscapeCase {
  std::string name;
  std::string text;
  std::string json;
  std::string xml;
};

class Escapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escapes, InJsonAndXml) {
  EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
  EXPECT_EQ(XmlText(GetParam().text), GetParam().xml);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Escapes,
    ::testing::Values(
        EscapeCase{"Plain", "RUN1.SPC", "\"RUN1.SPC\"", "RUN1.SPC"},
        EscapeCase{"Quotes", "a\"b'c", "\"a\\\"b'c\"", "a&quot;b&apos;c"},
        EscapeCase{"Markup", "<a&b>", "\"<a&b>\"", "&lt;a&amp;b&gt;"},
        EscapeCase{"Backslash", "a\\b", "\"a\\\\b\"", "a\\b"},
        EscapeCase{"LineEnds", "a\nb\rc\td", "\"a\\nb\\rc\\td\"", "a\nb\rc\td"},
        EscapeCase{"Controls",
                   std::string("a\x01"
                               "b\x1F",
                               4),
                   "\"a\\u0001b\\u001f\"", "a?b?"},
        EscapeCase{"Utf8", "m\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
                   "\"m\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\"",
                   "m\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        EscapeCase{"Latin1Byte", "caf\xE9.SPC", "\"caf\xEF\xBF\xBD.SPC\"", "caf\xEF\xBF\xBD.SPC"},
        EscapeCase{"Overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"CutShort", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"NonCharacter", "\xEF\xBF\xBE", "\"\xEF\xBF\xBE\"", "?"}),
    CaseName());

TEST(OneLineText, HasNoControlCharacters) {
  EXPECT_EQ(OneLine("a\r\nb\x7F"
                    "c\xC3\xA4"),
            "a??b?c\xC3\xA4");
}

TEST(PrintableAsciiText, KeepsOnlyPrintableAscii) {
  EXPECT_EQ(PrintableAscii("Run 1\t\xC3\xA4~"), "Run 1???~");
}

TEST(ValidUtf8Text, ReplacesEachStrayByte) {
  EXPECT_EQ(ValidUtf8("a\x80\xFF"
                      "b"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
  // Beyond U+10FFFF: the lead byte and its three followers, each alone.
  EXPECT_EQ(ValidUtf8("\xF4\x90\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ValidUtf8("\xF4\x8F\xBF\xBF"), "\xF4\x8F\xBF\xBF");
}

}  // namespace
}  // namespace spectro::tool::test
