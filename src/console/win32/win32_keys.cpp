#include "console/win32/win32_keys.h"

#include "console/window/pc_keyboard.h"

namespace spectro {
namespace {

KeyModifier DecidingModifier(const HeldModifiers& held) {
  if (held.leftAlt) return KeyModifier::Alt;
  // AltGr comes to Windows as the left Ctrl with the right Alt; the character
  // it types comes with WM_CHAR.
  if (held.ctrl && !held.rightAlt) return KeyModifier::Ctrl;
  if (held.shift) return KeyModifier::Shift;
  return KeyModifier::None;
}

constexpr UINT kCloseKeyIndex = VK_F4 - VK_F1;  // Alt+F4 closes the window

// The grey keys; the same virtual keys without the extended bit come from the
// keypad with NumLock off (Windows has resolved NumLock and Shift already).
// With NumLock on the keypad gives VK_NUMPAD0 to 9 and VK_DECIMAL instead.
struct NavigationKey {
  UINT key;
  UINT keypadDigit;
  GreyKey grey;
};
constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {VK_HOME, VK_NUMPAD7, GreyKey::Home},
    {VK_UP, VK_NUMPAD8, GreyKey::Up},
    {VK_PRIOR, VK_NUMPAD9, GreyKey::PageUp},
    {VK_LEFT, VK_NUMPAD4, GreyKey::Left},
    {VK_RIGHT, VK_NUMPAD6, GreyKey::Right},
    {VK_END, VK_NUMPAD1, GreyKey::End},
    {VK_DOWN, VK_NUMPAD2, GreyKey::Down},
    {VK_NEXT, VK_NUMPAD3, GreyKey::PageDown},
    {VK_INSERT, VK_NUMPAD0, GreyKey::Insert},
    {VK_DELETE, VK_DECIMAL, GreyKey::Delete},
}};

constexpr Win32Key kIgnore{};
constexpr Win32Key kAwaitCharacter{Win32KeyAction::AwaitCharacter, 0, {}};

// The PC's codes, queued; a key without codes is ignored.
Win32Key Queue(const PcKeyCodes& pc) {
  if (pc.count == 0) return kIgnore;
  return {Win32KeyAction::Queue, pc.count, pc.codes};
}

// Windows names the letter and digit keys by their ASCII capitals and digits.
bool IsLetter(UINT key) { return key >= 'A' && key <= 'Z'; }
bool IsDigit(UINT key) { return key >= '0' && key <= '9'; }

// The character of a key of the main block as the US layout, which names the
// virtual keys, has it; 0 for the keys whose codes with Alt or Ctrl do not
// depend on it.
char MainBlockCharacter(UINT key) {
  if (IsLetter(key) || IsDigit(key)) return static_cast<char>(key);
  switch (key) {
    case VK_OEM_MINUS:
      return '-';
    case VK_OEM_PLUS:  // the = key
      return '=';
    case VK_OEM_4:
      return '[';
    case VK_OEM_5:
      return '\\';
    case VK_OEM_6:
      return ']';
    default:
      return 0;
  }
}

}  // namespace

Win32Key TranslateVirtualKey(UINT virtualKey, bool extended, const HeldModifiers& held) {
  const KeyModifier modifier = DecidingModifier(held);
  switch (virtualKey) {
    case VK_SNAPSHOT:
      return {Win32KeyAction::SaveScreen, 0, {}};
    case VK_RETURN:
      if (modifier == KeyModifier::Alt) return {Win32KeyAction::ToggleFullScreen, 0, {}};
      return Queue(EditingKeyCodes(EditingKey::Enter, modifier));
    case VK_BACK:
      return Queue(EditingKeyCodes(EditingKey::Backspace, modifier));
    case VK_TAB:
      return Queue(EditingKeyCodes(EditingKey::Tab, modifier));
    case VK_ESCAPE:
      return Queue(EditingKeyCodes(EditingKey::Escape, modifier));
    case VK_CLEAR:  // keypad 5 with NumLock off
      return kIgnore;
    case VK_DIVIDE:
    case VK_MULTIPLY:
    case VK_SUBTRACT:
    case VK_ADD:
      return modifier == KeyModifier::Alt ? kIgnore : kAwaitCharacter;
    default:
      break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
    const UINT index = virtualKey - VK_F1;
    if (modifier == KeyModifier::Alt && index == kCloseKeyIndex) {
      return {Win32KeyAction::System, 0, {}};
    }
    return Queue(FunctionKeyCodes(index, modifier));
  }
  for (const NavigationKey& navigation : kNavigationKeys) {
    if (virtualKey == navigation.key) {
      // Alt with the keypad enters character codes on the PC, which this
      // keyboard does not offer.
      if (!extended && modifier == KeyModifier::Alt) return kIgnore;
      return Queue(GreyKeyCodes(navigation.grey, modifier));
    }
    if (virtualKey == navigation.keypadDigit) {
      if (modifier == KeyModifier::Alt) return kIgnore;
      // Ctrl with the keypad gives the grey key's Ctrl code, as on the PC.
      if (modifier == KeyModifier::Ctrl) return Queue(GreyKeyCodes(navigation.grey, modifier));
      return kAwaitCharacter;
    }
  }
  const char character = MainBlockCharacter(virtualKey);
  switch (modifier) {
    case KeyModifier::Alt:
      return character != 0 ? Queue(AltCharacterCodes(character)) : kIgnore;
    case KeyModifier::Ctrl:
      // The PC gives a control code or nothing; WM_CHAR's control codes are not taken.
      if (character != 0) return Queue(CtrlCharacterCodes(character));
      break;
    case KeyModifier::Shift:
    case KeyModifier::None:
      break;
  }
  if (IsLetter(virtualKey) || IsDigit(virtualKey) || virtualKey == VK_SPACE ||
      (virtualKey >= VK_OEM_1 && virtualKey <= VK_OEM_102)) {
    return kAwaitCharacter;
  }
  return kIgnore;
}

}  // namespace spectro
