#include "console/sdl/sdl_keys.h"

#include <string_view>

#include "console/console.h"
#include "console/pc_keys.h"

namespace spectro {
namespace {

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
    {SCAN_F1, SCAN_F11, SCAN_F12},
    {SCAN_SHIFT_F1, SCAN_SHIFT_F11, SCAN_SHIFT_F12},
    {SCAN_CTRL_F1, SCAN_CTRL_F11, SCAN_CTRL_F12},
    {SCAN_ALT_F1, SCAN_ALT_F11, SCAN_ALT_F12},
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
    {SDLK_HOME, SDLK_KP_7, SCAN_HOME, SCAN_CTRL_HOME, SCAN_ALT_HOME},
    {SDLK_UP, SDLK_KP_8, SCAN_UP, SCAN_CTRL_UP, SCAN_ALT_UP},
    {SDLK_PAGEUP, SDLK_KP_9, SCAN_PGUP, SCAN_CTRL_PGUP, SCAN_ALT_PGUP},
    {SDLK_LEFT, SDLK_KP_4, SCAN_LEFT, SCAN_CTRL_LEFT, SCAN_ALT_LEFT},
    {SDLK_RIGHT, SDLK_KP_6, SCAN_RIGHT, SCAN_CTRL_RIGHT, SCAN_ALT_RIGHT},
    {SDLK_END, SDLK_KP_1, SCAN_END, SCAN_CTRL_END, SCAN_ALT_END},
    {SDLK_DOWN, SDLK_KP_2, SCAN_DOWN, SCAN_CTRL_DOWN, SCAN_ALT_DOWN},
    {SDLK_PAGEDOWN, SDLK_KP_3, SCAN_PGDN, SCAN_CTRL_PGDN, SCAN_ALT_PGDN},
    {SDLK_INSERT, SDLK_KP_0, SCAN_INS, SCAN_CTRL_INS, SCAN_ALT_INS},
    {SDLK_DELETE, SDLK_KP_PERIOD, SCAN_DEL, SCAN_CTRL_DEL, SCAN_ALT_DEL},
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
  if (key >= SDLK_1 && key <= SDLK_9) return Extended(Offset(SCAN_ALT_1, key - SDLK_1));
  if (key == SDLK_0) return Extended(SCAN_ALT_0);
  if (key == SDLK_MINUS) return Extended(SCAN_ALT_MINUS);
  if (key == SDLK_EQUALS) return Extended(SCAN_ALT_EQUALS);
  return kIgnore;
}

TranslatedKey CharacterKey(SDL_Keycode key, Modifier modifier) {
  switch (modifier) {
    case Modifier::Alt:
      return AltCharacterKey(key);
    case Modifier::Ctrl:
      if (IsLetter(key)) return Character(Offset(CONTROL_CODE_OF_A, key - SDLK_a));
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
      return Character(modifier == Modifier::Ctrl ? KEY_CTRL_ENTER : KEY_ENTER);
    case SDLK_BACKSPACE:
      if (modifier == Modifier::Alt) return Extended(SCAN_ALT_BACKSPACE);
      return Character(modifier == Modifier::Ctrl ? KEY_CTRL_BACKSPACE : KEY_BACKSPACE);
    case SDLK_TAB:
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
    case SDLK_ESCAPE:
      return modifier == Modifier::Alt ? Extended(SCAN_ALT_ESC) : Character(KEY_ESC);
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
