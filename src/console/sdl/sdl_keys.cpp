#include "console/sdl/sdl_keys.h"

#include "console/window/pc_keyboard.h"

namespace spectro {
namespace {

KeyModifier DecidingModifier(std::uint16_t modifiers) {
  if ((modifiers & KMOD_LALT) != 0) return KeyModifier::Alt;
  if ((modifiers & KMOD_CTRL) != 0) return KeyModifier::Ctrl;
  if ((modifiers & KMOD_SHIFT) != 0) return KeyModifier::Shift;
  return KeyModifier::None;
}

// The grey keys, and the keys of the keypad that stand for them without NumLock.
struct NavigationKey {
  SDL_Keycode key;
  SDL_Keycode keypadKey;
  GreyKey grey;
};
constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {SDLK_HOME, SDLK_KP_7, GreyKey::Home},
    {SDLK_UP, SDLK_KP_8, GreyKey::Up},
    {SDLK_PAGEUP, SDLK_KP_9, GreyKey::PageUp},
    {SDLK_LEFT, SDLK_KP_4, GreyKey::Left},
    {SDLK_RIGHT, SDLK_KP_6, GreyKey::Right},
    {SDLK_END, SDLK_KP_1, GreyKey::End},
    {SDLK_DOWN, SDLK_KP_2, GreyKey::Down},
    {SDLK_PAGEDOWN, SDLK_KP_3, GreyKey::PageDown},
    {SDLK_INSERT, SDLK_KP_0, GreyKey::Insert},
    {SDLK_DELETE, SDLK_KP_PERIOD, GreyKey::Delete},
}};

constexpr TranslatedKey kIgnore{};
constexpr TranslatedKey kAwaitText{KeyAction::AwaitText, 0, {}};

// The PC's codes, queued; a key without codes is ignored.
TranslatedKey Queue(const PcKeyCodes& pc) {
  if (pc.count == 0) return kIgnore;
  return {KeyAction::Queue, pc.count, pc.codes};
}

// SDL gives the keys that have a character the character as their keycode.
bool HasCharacter(SDL_Keycode key) { return (key & SDLK_SCANCODE_MASK) == 0; }
bool IsAscii(SDL_Keycode key) { return key >= 0 && key < 0x80; }

// A keypad key types its digit when NumLock or Shift is on, but not both, as on
// the PC; otherwise it is a grey key. Alt+keypad enters character codes on the
// PC, which this keyboard does not offer.
TranslatedKey KeypadKey(const NavigationKey* navigation, KeyModifier modifier,
                        std::uint16_t modifiers) {
  if (modifier == KeyModifier::Alt) return kIgnore;
  const bool numLock = (modifiers & KMOD_NUM) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (modifier != KeyModifier::Ctrl && numLock != shift) return kAwaitText;
  if (navigation == nullptr) return kIgnore;  // keypad 5
  return Queue(GreyKeyCodes(navigation->grey, modifier));
}

TranslatedKey CharacterKey(SDL_Keycode key, KeyModifier modifier) {
  switch (modifier) {
    case KeyModifier::Alt:
      return IsAscii(key) ? Queue(AltCharacterCodes(static_cast<char>(key))) : kIgnore;
    case KeyModifier::Ctrl:
      // The PC gives a control code or nothing, never the character.
      return IsAscii(key) ? Queue(CtrlCharacterCodes(static_cast<char>(key))) : kIgnore;
    case KeyModifier::Shift:
    case KeyModifier::None:
      break;
  }
  return kAwaitText;
}

}  // namespace

TranslatedKey TranslateKey(SDL_Keycode key, std::uint16_t modifiers) {
  const KeyModifier modifier = DecidingModifier(modifiers);
  switch (key) {
    case SDLK_PRINTSCREEN:
      return {KeyAction::SaveScreen, 0, {}};
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (modifier == KeyModifier::Alt) return {KeyAction::ToggleFullScreen, 0, {}};
      return Queue(EditingKeyCodes(EditingKey::Enter, modifier));
    case SDLK_BACKSPACE:
      return Queue(EditingKeyCodes(EditingKey::Backspace, modifier));
    case SDLK_TAB:
      return Queue(EditingKeyCodes(EditingKey::Tab, modifier));
    case SDLK_ESCAPE:
      return Queue(EditingKeyCodes(EditingKey::Escape, modifier));
    case SDLK_KP_5:
      return KeypadKey(nullptr, modifier, modifiers);
    case SDLK_KP_DIVIDE:
    case SDLK_KP_MULTIPLY:
    case SDLK_KP_MINUS:
    case SDLK_KP_PLUS:
      // Typed, except with Alt or Ctrl, which would give codes of their own.
      return modifier == KeyModifier::Alt || modifier == KeyModifier::Ctrl ? kIgnore : kAwaitText;
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    return Queue(FunctionKeyCodes(static_cast<unsigned>(key - SDLK_F1), modifier));
  }
  for (const NavigationKey& navigation : kNavigationKeys) {
    if (key == navigation.key) return Queue(GreyKeyCodes(navigation.grey, modifier));
    if (key == navigation.keypadKey) return KeypadKey(&navigation, modifier, modifiers);
  }
  if (HasCharacter(key)) return CharacterKey(key, modifier);
  return kIgnore;
}

}  // namespace spectro
