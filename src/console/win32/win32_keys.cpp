#include "console/win32/win32_keys.h"

#include "console/console.h"
#include "console/pc_keys.h"

namespace spectro {
namespace {

// The one modifier that decides a key's code, the strongest held.
enum class Modifier : std::uint8_t { None, Shift, Ctrl, Alt };

Modifier DecidingModifier(const HeldModifiers& held) {
  if (held.leftAlt) return Modifier::Alt;
  // AltGr comes to Windows as the left Ctrl with the right Alt; the character
  // it types comes with WM_CHAR.
  if (held.ctrl && !held.rightAlt) return Modifier::Ctrl;
  if (held.shift) return Modifier::Shift;
  return Modifier::None;
}

struct FunctionKeyCodes {
  std::uint8_t f1;  // F1 to F10 follow in a row
  std::uint8_t f11;
  std::uint8_t f12;
};
// Indexed by Modifier.
constexpr std::array<FunctionKeyCodes, 4> kFunctionKeys = {{
    {SCAN_F1, SCAN_F11, SCAN_F12},
    {SCAN_SHIFT_F1, SCAN_SHIFT_F11, SCAN_SHIFT_F12},
    {SCAN_CTRL_F1, SCAN_CTRL_F11, SCAN_CTRL_F12},
    {SCAN_ALT_F1, SCAN_ALT_F11, SCAN_ALT_F12},
}};
constexpr UINT kFunctionKeysInARow = 10;
constexpr UINT kCloseKeyIndex = VK_F4 - VK_F1;  // Alt+F4 closes the window

// The grey keys; the same virtual keys without the extended bit come from the
// keypad with NumLock off (Windows has resolved NumLock and Shift already).
// With NumLock on the keypad gives VK_NUMPAD0 to 9 and VK_DECIMAL instead.
struct NavigationKey {
  UINT key;
  UINT keypadDigit;
  std::uint8_t plain;  // Shift leaves the code as it is
  std::uint8_t ctrl;
  std::uint8_t alt;
};
constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {VK_HOME, VK_NUMPAD7, SCAN_HOME, SCAN_CTRL_HOME, SCAN_ALT_HOME},
    {VK_UP, VK_NUMPAD8, SCAN_UP, SCAN_CTRL_UP, SCAN_ALT_UP},
    {VK_PRIOR, VK_NUMPAD9, SCAN_PGUP, SCAN_CTRL_PGUP, SCAN_ALT_PGUP},
    {VK_LEFT, VK_NUMPAD4, SCAN_LEFT, SCAN_CTRL_LEFT, SCAN_ALT_LEFT},
    {VK_RIGHT, VK_NUMPAD6, SCAN_RIGHT, SCAN_CTRL_RIGHT, SCAN_ALT_RIGHT},
    {VK_END, VK_NUMPAD1, SCAN_END, SCAN_CTRL_END, SCAN_ALT_END},
    {VK_DOWN, VK_NUMPAD2, SCAN_DOWN, SCAN_CTRL_DOWN, SCAN_ALT_DOWN},
    {VK_NEXT, VK_NUMPAD3, SCAN_PGDN, SCAN_CTRL_PGDN, SCAN_ALT_PGDN},
    {VK_INSERT, VK_NUMPAD0, SCAN_INS, SCAN_CTRL_INS, SCAN_ALT_INS},
    {VK_DELETE, VK_DECIMAL, SCAN_DEL, SCAN_CTRL_DEL, SCAN_ALT_DEL},
}};

// The letter rows of the keyboard: Alt+letter gives the letter key's scan code.
struct LetterRow {
  const char* letters;
  std::uint8_t firstScan;
};
constexpr std::array<LetterRow, 3> kLetterRows = {{
    {"QWERTYUIOP", SCAN_ALT_Q},
    {"ASDFGHJKL", SCAN_ALT_A},
    {"ZXCVBNM", SCAN_ALT_Z},
}};

constexpr Win32Key kIgnore{};
constexpr Win32Key kAwaitCharacter{Win32KeyAction::AwaitCharacter, 0, {}};

constexpr Win32Key Character(std::uint8_t code) { return {Win32KeyAction::Queue, 1, {code, 0}}; }

constexpr Win32Key Extended(std::uint8_t scan) {
  return {Win32KeyAction::Queue, 2, {KEY_EXTENDED, scan}};
}

constexpr std::uint8_t Offset(std::uint8_t first, UINT distance) {
  return static_cast<std::uint8_t>(first + distance);
}

// Windows names the letter and digit keys by their ASCII capitals and digits.
bool IsLetter(UINT key) { return key >= 'A' && key <= 'Z'; }
bool IsDigit(UINT key) { return key >= '0' && key <= '9'; }

Win32Key FunctionKey(UINT index, Modifier modifier) {
  if (modifier == Modifier::Alt && index == kCloseKeyIndex) return {Win32KeyAction::System, 0, {}};
  const FunctionKeyCodes& codes = kFunctionKeys[static_cast<std::size_t>(modifier)];
  if (index < kFunctionKeysInARow) return Extended(Offset(codes.f1, index));
  return Extended(index == kFunctionKeysInARow ? codes.f11 : codes.f12);
}

Win32Key Navigation(const NavigationKey& navigation, Modifier modifier) {
  switch (modifier) {
    case Modifier::Alt:
      return Extended(navigation.alt);
    case Modifier::Ctrl:
      return Extended(navigation.ctrl);
    case Modifier::Shift:
    case Modifier::None:
      break;
  }
  return Extended(navigation.plain);
}

Win32Key AltCharacterKey(UINT key) {
  if (IsLetter(key)) {
    for (const LetterRow& row : kLetterRows) {
      for (UINT column = 0; row.letters[column] != '\0'; ++column) {
        if (static_cast<UINT>(row.letters[column]) == key) {
          return Extended(Offset(row.firstScan, column));
        }
      }
    }
  }
  if (key >= '1' && key <= '9') return Extended(Offset(SCAN_ALT_1, key - '1'));
  if (key == '0') return Extended(SCAN_ALT_0);
  if (key == VK_OEM_MINUS) return Extended(SCAN_ALT_MINUS);
  if (key == VK_OEM_PLUS) return Extended(SCAN_ALT_EQUALS);  // the = key
  return kIgnore;
}

}  // namespace

Win32Key TranslateVirtualKey(UINT virtualKey, bool extended, const HeldModifiers& held) {
  const Modifier modifier = DecidingModifier(held);
  switch (virtualKey) {
    case VK_SNAPSHOT:
      return {Win32KeyAction::SaveScreen, 0, {}};
    case VK_RETURN:
      if (modifier == Modifier::Alt) return {Win32KeyAction::ToggleFullScreen, 0, {}};
      return Character(modifier == Modifier::Ctrl ? KEY_CTRL_ENTER : KEY_ENTER);
    case VK_BACK:
      if (modifier == Modifier::Alt) return Extended(SCAN_ALT_BACKSPACE);
      return Character(modifier == Modifier::Ctrl ? KEY_CTRL_BACKSPACE : KEY_BACKSPACE);
    case VK_TAB:
      switch (modifier) {
        case Modifier::Alt:
          return Extended(SCAN_ALT_TAB);
        case Modifier::Ctrl:
          return Extended(SCAN_CTRL_TAB);
        case Modifier::Shift:
          return Extended(SCAN_SHIFT_TAB);
        case Modifier::None:
          break;
      }
      return Character(KEY_TAB);
    case VK_ESCAPE:
      return modifier == Modifier::Alt ? Extended(SCAN_ALT_ESC) : Character(KEY_ESC);
    case VK_CLEAR:  // keypad 5 with NumLock off
      return kIgnore;
    case VK_DIVIDE:
    case VK_MULTIPLY:
    case VK_SUBTRACT:
    case VK_ADD:
      return modifier == Modifier::Alt ? kIgnore : kAwaitCharacter;
    default:
      break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return FunctionKey(virtualKey - VK_F1, modifier);
  for (const NavigationKey& navigation : kNavigationKeys) {
    if (virtualKey == navigation.key) {
      // Alt with the keypad enters character codes on the PC, which this
      // keyboard does not offer.
      if (!extended && modifier == Modifier::Alt) return kIgnore;
      return Navigation(navigation, modifier);
    }
    if (virtualKey == navigation.keypadDigit) {
      if (modifier == Modifier::Alt) return kIgnore;
      // Ctrl with the keypad gives the grey key's Ctrl code, as on the PC.
      if (modifier == Modifier::Ctrl) return Navigation(navigation, modifier);
      return kAwaitCharacter;
    }
  }
  switch (modifier) {
    case Modifier::Alt:
      return AltCharacterKey(virtualKey);
    case Modifier::Ctrl:
      if (IsLetter(virtualKey)) return Character(Offset(CONTROL_CODE_OF_A, virtualKey - 'A'));
      break;
    case Modifier::Shift:
    case Modifier::None:
      break;
  }
  if (IsLetter(virtualKey) || IsDigit(virtualKey) || virtualKey == VK_SPACE ||
      (virtualKey >= VK_OEM_1 && virtualKey <= VK_OEM_102)) {
    return kAwaitCharacter;
  }
  return kIgnore;
}

}  // namespace spectro
