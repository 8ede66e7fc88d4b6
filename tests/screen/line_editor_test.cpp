#include "screen/line_editor.h"
#include "state/instrumentation.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/framebuffer.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

using headless::Millis;

// The started program's screen; then EditLine called directly with scripted keys.
class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
    messageLine.caption = "Press F3 to stop";
  }

  // Runs EditLine with the keys all typed at once; false if it never returned.
  bool Edit(const std::vector<std::uint8_t>& keys, const CharSet& allowed, std::int16_t maxLength,
            const char* prompt = "Enter exposition:") {
    started_ = headless::NowMs();
    for (std::uint8_t key : keys)
      headless::ScheduleKey(started_, key);
    try {
      EditLine(prompt, allowed, maxLength, messageLine);
    } catch (const headless::Stopped&) {
      return false;
    }
    return true;
  }

  Millis started_ = 0;
};

struct EditCase {
  const char* name;
  std::vector<std::uint8_t> keys;
  bool fileName;  // fileNameChars and 8, else digitChars and 4
  const char* result;
};

class EditCasesTest : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditCasesTest, LeavesTheTypedTextInInput) {
  const EditCase& c = GetParam();
  ASSERT_TRUE(Edit(c.keys, c.fileName ? fileNameChars : digitChars, c.fileName ? 8 : 4));
  EXPECT_EQ(messageLine.input, ShortString(c.result));
  EXPECT_EQ(lastKey, KEY_ENTER);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditCasesTest,
    ::testing::Values(
        EditCase{"Digits", {'6', '0', 13}, false, "60"},
        EditCase{"EnterOnEmptyIsIgnored", {13, '5', 13}, false, "5"},
        EditCase{"BackspaceOnEmptyIsIgnored", {8, 8, '7', 13}, false, "7"},
        EditCase{"ExtraCharactersDropped", {'1', '2', '3', '4', '5', '6', 13}, false, "1234"},
        EditCase{"BackspaceFreesTheLastPlace", {'1', '2', '3', '4', 8, '9', 13}, false, "1239"},
        EditCase{"BackspaceInTheMiddle", {'1', '2', 8, '3', 13}, false, "13"},
        EditCase{"OtherKeysIgnored", {27, ' ', 'a', '1', 9, '-', 13}, false, "1"},
        EditCase{"ExtendedKeyConsumesItsScanCode", {0, '5', 0, 13, '6', 13}, false, "6"},
        EditCase{"DotsAlone", {'.', '.', 13}, false, ".."},
        EditCase{
            "DriveAndDirectory", {'A', ':', '\\', 'R', 'U', 'N', '1', '.', 13}, true, "A:\\RUN1"},
        EditCase{
            "FileNameOfEight", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 13}, true, "abcdefgh"},
        EditCase{"NoSpaceNoDot", {'r', ' ', 'u', '.', 'n', 13}, true, "run"}),
    CaseName());

TEST_F(LineEditorTest, NeverReturnsWithoutACharacterAndEnter) {
  EXPECT_FALSE(Edit({13, 8, 27, 0, SCAN_F3, 13}, digitChars, 4));
}

TEST_F(LineEditorTest, ReadsOneKeyPerFullBlinkCycle) {
  ASSERT_TRUE(Edit({'1', '2', 13}, digitChars, 4));
  EXPECT_EQ(headless::NowMs() - started_, 3u * 2 * BLINK_HALF_PERIOD_MS);
  EXPECT_EQ(CountBeeps(), 0);
}

TEST_F(LineEditorTest, DrawsPromptAndTextAtTheLeftAndRestoresTheAlignment) {
  ASSERT_TRUE(Edit({'4', '2', 13}, digitChars, 4));
  // The prompt starts at the box's left edge + 16, the text after its 17 cells.
  auto cellHas = [](int left, Colour colour) {
    for (int y = 314; y <= 322; ++y) {
      for (int x = left; x < left + 8; ++x) {
        if (PixelAt(x, y) == colour) return true;
      }
    }
    return false;
  };
  EXPECT_FALSE(cellHas(406, YELLOW));
  EXPECT_TRUE(cellHas(414, YELLOW)) << "E of the prompt";
  EXPECT_TRUE(cellHas(550, YELLOW)) << "the 4";
  EXPECT_TRUE(cellHas(558, YELLOW)) << "the 2";
  EXPECT_FALSE(cellHas(566, YELLOW)) << "the cursor cell ends blank";
  EXPECT_EQ(PixelAt(400, 314), GREEN);

  // Centred again: a one-character text at x = 100 starts at 96.
  DrawText(100, 200, "\xDB", WHITE);
  EXPECT_EQ(PixelAt(96, 196), WHITE);
  EXPECT_NE(PixelAt(104, 196), WHITE);
}

// The caption no longer describes the panel after an edit, so a text equal to
// the one shown before it is drawn over the prompt.
TEST_F(LineEditorTest, NextTextIsAlwaysDrawn) {
  ASSERT_TRUE(Edit({'7', 13}, digitChars, 4));
  const auto before = drawCounts.Total();
  ShowText("Press F3 to stop", messageLine);
  EXPECT_GT(drawCounts.Total(), before);
}

}  // namespace
}  // namespace spectro::test
