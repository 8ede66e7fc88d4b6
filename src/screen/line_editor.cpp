#include "screen/line_editor.h"

#include <string_view>

#include "console/console.h"
#include "console/font.h"
#include "state/acquisition_state.h"

namespace spectro {
namespace {

CharSet MakeSet(std::string_view members) {
  CharSet set;
  for (char c : members)
    set.set(static_cast<unsigned char>(c));
  return set;
}

constexpr int kCellWidth = 8;
constexpr int kPromptIndent = 16;                     // pixels from the left edge of the box
constexpr std::string_view kEmptyEntry = "        ";  // eight spaces
constexpr std::string_view kAfterEdit = "  ";
const char kCursor[] = "_";
const char kBlank[] = {static_cast<char>(FULL_BLOCK), '\0'};

// Blinks the cursor until a key is waiting, testing only after each full cycle,
// which ends with the cell blank.
void BlinkUntilKey(int cursorX, int y, const Panel& panel) {
  do {
    DrawText(cursorX, y, kCursor, panel.textColor);
    Pause(BLINK_HALF_PERIOD_MS);
    DrawText(cursorX, y, kBlank, panel.fillColor);
    Pause(BLINK_HALF_PERIOD_MS);
    if (lineEditorIdleTask != nullptr) lineEditorIdleTask();
  } while (!KeyWaiting());
}

}  // namespace

LineEditorIdleTask lineEditorIdleTask = nullptr;

const CharSet digitChars = MakeSet(".0123456789");
const CharSet fileNameChars =
    MakeSet("-0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_abcdefghijklmnopqrstuvwxyz");

void EditLine(ShortString prompt, CharSet allowed, std::int16_t maxLength, Panel& panel) {
  const int left = panel.centerX - panel.halfWidth;
  const int y = panel.centerY + 1;
  FillBox(left, panel.centerY - panel.halfHeight, panel.centerX + panel.halfWidth,
          panel.centerY + panel.halfHeight, solidPattern, panel.fillColor);
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Centre);
  DrawText(left + kPromptIndent, y, prompt, panel.textColor);

  int pos = 1;  // 1 + the number of characters typed
  const int textX = left + kPromptIndent + kCellWidth * static_cast<int>(prompt.size());
  int cursorX = textX;
  panel.input = kEmptyEntry;
  for (;;) {
    DrawText(textX, y, panel.input, panel.textColor);
    BlinkUntilKey(cursorX, y, panel);
    lastKey = ReadKeyCode();
    if (lastKey == KEY_EXTENDED) ReadKeyCode();  // the scan code is dropped
    if (allowed.test(lastKey) && pos <= maxLength) {
      panel.input[static_cast<std::size_t>(pos - 1)] = static_cast<char>(lastKey);
      ++pos;
      cursorX += kCellWidth;
    }
    if (lastKey == KEY_BACKSPACE && pos > 1) {
      --pos;
      cursorX -= kCellWidth;
      panel.input[static_cast<std::size_t>(pos - 1)] = ' ';
    }
    if (lastKey == KEY_ENTER && pos > 1) break;
  }
  panel.input.Resize(static_cast<std::size_t>(pos - 1));
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  // What the panel shows is no longer its caption: the next text must be drawn.
  panel.caption = kAfterEdit;
}

}  // namespace spectro
