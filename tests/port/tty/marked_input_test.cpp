// Decoding the kernel's marking of the input stream (PARMRK) into bytes with
// the line status they were received with, chunk boundaries included.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "port/tty/marked_input.h"
#include "support/state_fixture.h"

namespace spectro {
namespace {

using Chunks = std::vector<std::vector<std::uint8_t>>;

constexpr std::uint8_t kClean = 0x61;
constexpr std::uint8_t kFraming = 0x69;
constexpr std::uint8_t kBreak = 0x71;
constexpr std::uint8_t kOverrun = 0x63;

struct MarkCase {
  const char* name;
  Chunks chunks;
  std::vector<LineByte> expected;
  friend void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<LineByte> Decode(const Chunks& chunks, bool overrunFirst = false) {
  MarkDecoder decoder;
  if (overrunFirst) NoteOverrun(decoder);
  std::vector<LineByte> all;
  for (const auto& chunk : chunks) {
    std::vector<LineByte> out(chunk.size() + 1);
    const std::size_t n = DecodeMarkedInput(decoder, chunk, out);
    all.insert(all.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return all;
}

class MarkedInputTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkedInputTest, Decodes) { EXPECT_EQ(Decode(GetParam().chunks), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Markings, MarkedInputTest,
    ::testing::Values(
        MarkCase{
            "PlainBytes", {{0x00, 0x41, 0xFE}}, {{kClean, 0x00}, {kClean, 0x41}, {kClean, 0xFE}}},
        MarkCase{"DoubledFFIsOneDataByte", {{0xFF, 0xFF}}, {{kClean, 0xFF}}},
        MarkCase{"TwoDataFF", {{0xFF, 0xFF, 0xFF, 0xFF}}, {{kClean, 0xFF}, {kClean, 0xFF}}},
        MarkCase{"ErrorByte", {{0xFF, 0x00, 0x41}}, {{kFraming, 0x41}}},
        MarkCase{"ErrorOnFF", {{0xFF, 0x00, 0xFF}}, {{kFraming, 0xFF}}},
        MarkCase{"Break", {{0xFF, 0x00, 0x00}}, {{kBreak, 0x00}}},
        MarkCase{"ErrorBetweenData",
                 {{0x10, 0xFF, 0x00, 0x20, 0x30}},
                 {{kClean, 0x10}, {kFraming, 0x20}, {kClean, 0x30}}},
        MarkCase{"DoubledFFCutBetweenChunks",
                 {{0x01, 0xFF}, {0xFF, 0x02}},
                 {{kClean, 0x01}, {kClean, 0xFF}, {kClean, 0x02}}},
        MarkCase{"ErrorCutAfterEscape", {{0xFF}, {0x00, 0x41}}, {{kFraming, 0x41}}},
        MarkCase{"ErrorCutBeforeByte", {{0xFF, 0x00}, {0x41}}, {{kFraming, 0x41}}},
        MarkCase{"BreakCutInThree", {{0xFF}, {0x00}, {0x00}}, {{kBreak, 0x00}}},
        MarkCase{"ZeroAloneIsData", {{0x00, 0x00}}, {{kClean, 0x00}, {kClean, 0x00}}},
        MarkCase{"UnmarkedEscapeIsTakenAsData", {{0xFF, 0x41}}, {{kClean, 0xFF}, {kClean, 0x41}}},
        MarkCase{"EscapeCutThenUnmarked", {{0xFF}, {0x41}}, {{kClean, 0xFF}, {kClean, 0x41}}},
        MarkCase{"EscapeLeftOpenAtTheEnd", {{0x05, 0xFF}}, {{kClean, 0x05}}}),
    CaseName());

TEST(MarkedInputOverrunTest, OverrunMarksOnlyTheNextByte) {
  EXPECT_EQ(Decode({{0x10, 0x11}}, true),
            (std::vector<LineByte>{{kOverrun, 0x10}, {kClean, 0x11}}));
}

TEST(MarkedInputOverrunTest, OverrunJoinsAMarkedError) {
  EXPECT_EQ(Decode({{0xFF, 0x00, 0x41}}, true),
            (std::vector<LineByte>{{kFraming | kOverrun, 0x41}}));
}

TEST(MarkedInputOverrunTest, OverrunWaitsForAByteAcrossChunks) {
  EXPECT_EQ(Decode({{0xFF}, {0xFF}}, true), (std::vector<LineByte>{{kOverrun, 0xFF}}));
}

}  // namespace
}  // namespace spectro
