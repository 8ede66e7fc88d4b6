#include "console/sdl/sdl_keys.h"

#include <string_view>

#include "console/console.h"

namespace spectro {
namespace {

constexpr std::uint8_t kKeyCtrlEnter = 10;       // line feed
constexpr std::uint8_t kKeyCtrlBackspace = 127;  // DEL
constexpr std::uint8_t kControlCodeOfA = 1;      // Ctrl+A; the letters follow up to Ctrl+Z, 26

// Scan codes of the extended keys that console.h does not name.
constexpr std::uint8_t kScanAltEsc = 0x01;
constexpr std::uint8_t kScanAltBackspace = 0x0E;
constexpr std::uint8_t kScanShiftTab = 0x0F;
constexpr std::uint8_t kScanAltQ = 0x10;
constexpr std::uint8_t kScanAltA = 0x1E;
constexpr std::uint8_t kScanAltZ = 0x2C;
constexpr std::uint8_t kScanShiftF1 = 0x54;
constexpr std::uint8_t kScanCtrlF1 = 0x5E;
constexpr std::uint8_t kScanAltF1 = 0x68;
constexpr std::uint8_t kScanCtrlEnd = 0x75;
constexpr std::uint8_t kScanCtrlPgDn = 0x76;
constexpr std::uint8_t kScanCtrlHome = 0x77;
constexpr std::uint8_t kScanAlt1 = 0x78;  // Alt+1 to Alt+9 in a row, then Alt+0
constexpr std::uint8_t kScanAlt0 = 0x81;
constexpr std::uint8_t kScanAltMinus = 0x82;
constexpr std::uint8_t kScanAltEquals = 0x83;
constexpr std::uint8_t kScanCtrlPgUp = 0x84;
constexpr std::uint8_t kScanF11 = 0x85;
constexpr std::uint8_t kScanF12 = 0x86;
constexpr std::uint8_t kScanShiftF11 = 0x87;
constexpr std::uint8_t kScanShiftF12 = 0x88;
constexpr std::uint8_t kScanCtrlF11 = 0x89;
constexpr std::uint8_t kScanCtrlF12 = 0x8A;
constexpr std::uint8_t kScanAltF11 = 0x8B;
constexpr std::uint8_t kScanAltF12 = 0x8C;
constexpr std::uint8_t kScanCtrlUp = 0x8D;
constexpr std::uint8_t kScanCtrlDown = 0x91;
constexpr std::uint8_t kScanCtrlIns = 0x92;
constexpr std::uint8_t kScanCtrlDel = 0x93;
constexpr std::uint8_t kScanCtrlTab = 0x94;
constexpr std::uint8_t kScanAltHome = 0x97;
constexpr std::uint8_t kScanAltUp = 0x98;
constexpr std::uint8_t kScanAltPgUp = 0x99;
constexpr std::uint8_t kScanAltLeft = 0x9B;
constexpr std::uint8_t kScanAltRight = 0x9D;
constexpr std::uint8_t kScanAltEnd = 0x9F;
constexpr std::uint8_t kScanAltDown = 0xA0;
constexpr std::uint8_t kScanAltPgDn = 0xA1;
constexpr std::uint8_t kScanAltIns = 0xA2;
constexpr std::uint8_t kScanAltDel = 0xA3;
constexpr std::uint8_t kScanAltTab = 0xA5;

// The one modifier that decides a key's code, the strongest held.
enum class Modifier : std::uint8_t { None, Shift, Ctrl, Alt };

Modifier DecidingModifier(std::uint16_t modifiers) {
  if ((modifiers & KMOD_LALT) != 0) return Modifier::Alt;
  if ((modifiers & KMOD_CTRL) != 0) return Modifier::Ctrl;
  if ((modifiers & KMOD_SHIFT) != 0) return Modifier::Shift;
  return Modifier::None;
}

struct FunctionKeyCodes {
  std::uint8_t f1;  // F1 to F10 follow in a row
  std::uint8_t f11;
  std::uint8_t f12;
};
// Indexed by Modifier.
constexpr std::array<FunctionKeyCodes, 4> kFunctionKeys = {{
    {SCAN_F1, kScanF11, kScanF12},
    {kScanShiftF1, kScanShiftF11, kScanShiftF12},
    {kScanCtrlF1, kScanCtrlF11, kScanCtrlF12},
    {kScanAltF1, kScanAltF11, kScanAltF12},
}};
constexpr int kFunctionKeysInARow = 10;

// The grey keys, and the keys of the keypad that stand for them without NumLock.
struct NavigationKey {
  SDL_Keycode key;
  SDL_Keycode keypadKey;
  std::uint8_t plain;  // Shift leaves the code as it is
  std::uint8_t ctrl;
  std::uint8_t alt;
};
constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {SDLK_HOME, SDLK_KP_7, SCAN_HOME, kScanCtrlHome, kScanAltHome},
    {SDLK_UP, SDLK_KP_8, SCAN_UP, kScanCtrlUp, kScanAltUp},
    {SDLK_PAGEUP, SDLK_KP_9, SCAN_PGUP, kScanCtrlPgUp, kScanAltPgUp},
    {SDLK_LEFT, SDLK_KP_4, SCAN_LEFT, SCAN_CTRL_LEFT, kScanAltLeft},
    {SDLK_RIGHT, SDLK_KP_6, SCAN_RIGHT, SCAN_CTRL_RIGHT, kScanAltRight},
    {SDLK_END, SDLK_KP_1, SCAN_END, kScanCtrlEnd, kScanAltEnd},
    {SDLK_DOWN, SDLK_KP_2, SCAN_DOWN, kScanCtrlDown, kScanAltDown},
    {SDLK_PAGEDOWN, SDLK_KP_3, SCAN_PGDN, kScanCtrlPgDn, kScanAltPgDn},
    {SDLK_INSERT, SDLK_KP_0, SCAN_INS, kScanCtrlIns, kScanAltIns},
    {SDLK_DELETE, SDLK_KP_PERIOD, SCAN_DEL, kScanCtrlDel, kScanAltDel},
}};

// The letter rows of the keyboard: Alt+letter gives the letter key's scan code.
struct LetterRow {
  std::string_view letters;
  std::uint8_t firstScan;
};
constexpr std::array<LetterRow, 3> kLetterRows = {{
    {"qwertyuiop", kScanAltQ},
    {"asdfghjkl", kScanAltA},
    {"zxcvbnm", kScanAltZ},
}};

constexpr TranslatedKey kIgnore{};
constexpr TranslatedKey kAwaitText{KeyAction::AwaitText, 0, {}};

constexpr TranslatedKey Character(std::uint8_t code) { return {KeyAction::Queue, 1, {code, 0}}; }

constexpr TranslatedKey Extended(std::uint8_t scan) {
  return {KeyAction::Queue, 2, {KEY_EXTENDED, scan}};
}

constexpr std::uint8_t Offset(std::uint8_t first, SDL_Keycode distance) {
  return static_cast<std::uint8_t>(first + distance);
}

bool IsLetter(SDL_Keycode key) { return key >= SDLK_a && key <= SDLK_z; }

// SDL gives the keys that have a character the character as their keycode.
bool HasCharacter(SDL_Keycode key) { return (key & SDLK_SCANCODE_MASK) == 0; }

TranslatedKey FunctionKey(int index, Modifier modifier) {
  const FunctionKeyCodes& codes = kFunctionKeys[static_cast<std::size_t>(modifier)];
  if (index < kFunctionKeysInARow) return Extended(Offset(codes.f1, index));
  return Extended(index == kFunctionKeysInARow ? codes.f11 : codes.f12);
}

TranslatedKey Navigation(const NavigationKey& navigation, Modifier modifier) {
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

// A keypad key types its digit when NumLock or Shift is on, but not both, as on
// the PC; otherwise it is a grey key. Alt+keypad enters character codes on the
// PC, which this keyboard does not offer.
TranslatedKey KeypadKey(const NavigationKey* navigation, Modifier modifier,
                        std::uint16_t modifiers) {
  if (modifier == Modifier::Alt) return kIgnore;
  const bool numLock = (modifiers & KMOD_NUM) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (modifier != Modifier::Ctrl && numLock != shift) return kAwaitText;
  if (navigation == nullptr) return kIgnore;  // keypad 5
  return Navigation(*navigation, modifier);
}

TranslatedKey AltCharacterKey(SDL_Keycode key) {
  if (IsLetter(key)) {
    const char letter = static_cast<char>(key);
    for (const LetterRow& row : kLetterRows) {
      const std::size_t column = row.letters.find(letter);
      if (column != std::string_view::npos) {
        return Extended(Offset(row.firstScan, static_cast<SDL_Keycode>(column)));
      }
    }
  }
  if (key >= SDLK_1 && key <= SDLK_9) return Extended(Offset(kScanAlt1, key - SDLK_1));
  if (key == SDLK_0) return Extended(kScanAlt0);
  if (key == SDLK_MINUS) return Extended(kScanAltMinus);
  if (key == SDLK_EQUALS) return Extended(kScanAltEquals);
  return kIgnore;
}

TranslatedKey CharacterKey(SDL_Keycode key, Modifier modifier) {
  switch (modifier) {
    case Modifier::Alt:
      return AltCharacterKey(key);
    case Modifier::Ctrl:
      if (IsLetter(key)) return Character(Offset(kControlCodeOfA, key - SDLK_a));
      break;
    case Modifier::Shift:
    case Modifier::None:
      break;
  }
  return kAwaitText;
}

}  // namespace

TranslatedKey TranslateKey(SDL_Keycode key, std::uint16_t modifiers) {
  const Modifier modifier = DecidingModifier(modifiers);
  switch (key) {
    case SDLK_PRINTSCREEN:
      return {KeyAction::SaveScreen, 0, {}};
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (modifier == Modifier::Alt) return {KeyAction::ToggleFullScreen, 0, {}};
      return Character(modifier == Modifier::Ctrl ? kKeyCtrlEnter : KEY_ENTER);
    case SDLK_BACKSPACE:
      if (modifier == Modifier::Alt) return Extended(kScanAltBackspace);
      return Character(modifier == Modifier::Ctrl ? kKeyCtrlBackspace : KEY_BACKSPACE);
    case SDLK_TAB:
      switch (modifier) {
        case Modifier::Alt:
          return Extended(kScanAltTab);
        case Modifier::Ctrl:
          return Extended(kScanCtrlTab);
        case Modifier::Shift:
          return Extended(kScanShiftTab);
        case Modifier::None:
          break;
      }
      return Character(KEY_TAB);
    case SDLK_ESCAPE:
      return modifier == Modifier::Alt ? Extended(kScanAltEsc) : Character(KEY_ESC);
    case SDLK_KP_5:
      return KeypadKey(nullptr, modifier, modifiers);
    case SDLK_KP_DIVIDE:
    case SDLK_KP_MULTIPLY:
    case SDLK_KP_MINUS:
    case SDLK_KP_PLUS:
      return modifier == Modifier::Alt ? kIgnore : kAwaitText;
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return FunctionKey(key - SDLK_F1, modifier);
  for (const NavigationKey& navigation : kNavigationKeys) {
    if (key == navigation.key) return Navigation(navigation, modifier);
    if (key == navigation.keypadKey) return KeypadKey(&navigation, modifier, modifiers);
  }
  if (HasCharacter(key)) return CharacterKey(key, modifier);
  return kIgnore;
}

}  // namespace spectro
