#include "console/window/pc_keyboard.h"

#include <string_view>

#include "console/console.h"
#include "console/pc_keys.h"

namespace spectro {
namespace {

struct FunctionRow {
  std::uint8_t f1;  // F1 to F10 follow in a row
  std::uint8_t f11;
  std::uint8_t f12;
};
// Indexed by KeyModifier.
constexpr std::array<FunctionRow, 4> kFunctionRows = {{
    {SCAN_F1, SCAN_F11, SCAN_F12},
    {SCAN_SHIFT_F1, SCAN_SHIFT_F11, SCAN_SHIFT_F12},
    {SCAN_CTRL_F1, SCAN_CTRL_F11, SCAN_CTRL_F12},
    {SCAN_ALT_F1, SCAN_ALT_F11, SCAN_ALT_F12},
}};
constexpr unsigned kFunctionKeysInARow = 10;
constexpr unsigned kFunctionKeys = 12;

struct GreyCodes {
  std::uint8_t plain;  // Shift leaves the code as it is
  std::uint8_t ctrl;
  std::uint8_t alt;
};
// Indexed by GreyKey.
constexpr std::array<GreyCodes, 10> kGreyCodes = {{
    {SCAN_HOME, SCAN_CTRL_HOME, SCAN_ALT_HOME},
    {SCAN_UP, SCAN_CTRL_UP, SCAN_ALT_UP},
    {SCAN_PGUP, SCAN_CTRL_PGUP, SCAN_ALT_PGUP},
    {SCAN_LEFT, SCAN_CTRL_LEFT, SCAN_ALT_LEFT},
    {SCAN_RIGHT, SCAN_CTRL_RIGHT, SCAN_ALT_RIGHT},
    {SCAN_END, SCAN_CTRL_END, SCAN_ALT_END},
    {SCAN_DOWN, SCAN_CTRL_DOWN, SCAN_ALT_DOWN},
    {SCAN_PGDN, SCAN_CTRL_PGDN, SCAN_ALT_PGDN},
    {SCAN_INS, SCAN_CTRL_INS, SCAN_ALT_INS},
    {SCAN_DEL, SCAN_CTRL_DEL, SCAN_ALT_DEL},
}};

// The letter rows of the keyboard: Alt+letter gives the letter key's scan code.
struct LetterRow {
  std::string_view letters;
  std::uint8_t firstScan;
};
constexpr std::array<LetterRow, 3> kLetterRows = {{
    {"qwertyuiop", SCAN_ALT_Q},
    {"asdfghjkl", SCAN_ALT_A},
    {"zxcvbnm", SCAN_ALT_Z},
}};

// The keys that give the control codes above the letters' with Ctrl, in the
// order of their codes.
constexpr std::string_view kCtrlKeysAfterLetters = "[\\]6-";

constexpr std::uint8_t Offset(std::uint8_t first, unsigned distance) {
  return static_cast<std::uint8_t>(first + distance);
}

constexpr char LowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

PcKeyCodes PcCharacter(std::uint8_t code) { return {1, {code, 0}}; }
PcKeyCodes PcExtended(std::uint8_t scan) { return {2, {KEY_EXTENDED, scan}}; }

PcKeyCodes FunctionKeyCodes(unsigned index, KeyModifier modifier) {
  if (index >= kFunctionKeys) return {};
  const FunctionRow& row = kFunctionRows[static_cast<std::size_t>(modifier)];
  if (index < kFunctionKeysInARow) return PcExtended(Offset(row.f1, index));
  return PcExtended(index == kFunctionKeysInARow ? row.f11 : row.f12);
}

PcKeyCodes GreyKeyCodes(GreyKey key, KeyModifier modifier) {
  const GreyCodes& codes = kGreyCodes[static_cast<std::size_t>(key)];
  switch (modifier) {
    case KeyModifier::Alt:
      return PcExtended(codes.alt);
    case KeyModifier::Ctrl:
      return PcExtended(codes.ctrl);
    case KeyModifier::Shift:
    case KeyModifier::None:
      break;
  }
  return PcExtended(codes.plain);
}

PcKeyCodes EditingKeyCodes(EditingKey key, KeyModifier modifier) {
  const bool alt = modifier == KeyModifier::Alt;
  const bool ctrl = modifier == KeyModifier::Ctrl;
  switch (key) {
    case EditingKey::Enter:
      return PcCharacter(ctrl ? KEY_CTRL_ENTER : KEY_ENTER);
    case EditingKey::Backspace:
      if (alt) return PcExtended(SCAN_ALT_BACKSPACE);
      return PcCharacter(ctrl ? KEY_CTRL_BACKSPACE : KEY_BACKSPACE);
    case EditingKey::Tab:
      switch (modifier) {
        case KeyModifier::Alt:
          return PcExtended(SCAN_ALT_TAB);
        case KeyModifier::Ctrl:
          return PcExtended(SCAN_CTRL_TAB);
        case KeyModifier::Shift:
          return PcExtended(SCAN_SHIFT_TAB);
        case KeyModifier::None:
          break;
      }
      return PcCharacter(KEY_TAB);
    case EditingKey::Escape:
      return alt ? PcExtended(SCAN_ALT_ESC) : PcCharacter(KEY_ESC);
  }
  return {};
}

PcKeyCodes AltCharacterCodes(char key) {
  const char letter = LowerCase(key);
  if (letter >= 'a' && letter <= 'z') {
    for (const LetterRow& row : kLetterRows) {
      const std::size_t column = row.letters.find(letter);
      if (column != std::string_view::npos) {
        return PcExtended(Offset(row.firstScan, static_cast<unsigned>(column)));
      }
    }
  }
  if (key >= '1' && key <= '9')
    return PcExtended(Offset(SCAN_ALT_1, static_cast<unsigned>(key - '1')));
  if (key == '0') return PcExtended(SCAN_ALT_0);
  if (key == '-') return PcExtended(SCAN_ALT_MINUS);
  if (key == '=') return PcExtended(SCAN_ALT_EQUALS);
  return {};
}

PcKeyCodes CtrlCharacterCodes(char key) {
  const char lower = LowerCase(key);
  if (lower >= 'a' && lower <= 'z') {
    return PcCharacter(Offset(CONTROL_CODE_OF_A, static_cast<unsigned>(lower - 'a')));
  }
  const std::size_t place = kCtrlKeysAfterLetters.find(key);
  if (place == std::string_view::npos) return {};
  return PcCharacter(Offset(CONTROL_CODE_OF_LEFT_BRACKET, static_cast<unsigned>(place)));
}

}  // namespace spectro
