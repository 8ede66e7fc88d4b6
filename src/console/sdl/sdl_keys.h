// The key presses of SDL turned into the key codes the PC keyboard delivers.
// Pure: no SDL call and no state, so any thread may call it.
#pragma once

#include <SDL_keycode.h>

#include <array>
#include <cstdint>

namespace spectro {

// What the binding does with one key press.
enum class KeyAction : std::uint8_t {
  Ignore,            // nothing: a modifier, or a key the PC keyboard gives no code for
  Queue,             // queue `count` key codes
  AwaitText,         // a character key: its character arrives with the text input
  SaveScreen,        // PrintScreen: the binding saves the screen, the program never sees it
  ToggleFullScreen,  // Alt+Enter: the binding toggles full screen, the program never sees it
};

struct TranslatedKey {
  KeyAction action = KeyAction::Ignore;
  std::uint8_t count = 0;               // 1 or 2 with Queue, else 0
  std::array<std::uint8_t, 2> codes{};  // an extended key is 0 followed by its scan code
  bool operator==(const TranslatedKey&) const = default;
};

// `key` is the SDL keycode of a press (a held key's repeats included) and
// `modifiers` the SDL modifier state that came with it (SDL_Keysym::mod). Only
// the left Alt counts as Alt, so that layouts typing with AltGr keep working.
// Alt takes precedence over Ctrl, and Ctrl over Shift, as on the PC.
TranslatedKey TranslateKey(SDL_Keycode key, std::uint16_t modifiers);

}  // namespace spectro
