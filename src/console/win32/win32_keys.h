// The key presses of Windows turned into the key codes the PC keyboard
// delivers. Pure: no state and no system call, so any thread may call it.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

namespace spectro {

// The modifier keys held with a key press, as GetKeyState reports them.
struct HeldModifiers {
  bool leftAlt = false;   // only the left Alt counts as Alt
  bool rightAlt = false;  // AltGr: with it, Ctrl is the one Windows adds, not the operator's
  bool ctrl = false;
  bool shift = false;
};

// What the binding does with one key press.
enum class Win32KeyAction : std::uint8_t {
  Ignore,            // nothing: a modifier, or a key the PC keyboard gives no code for
  System,            // Windows's own (Alt+F4 closes the window): the default handling
  Queue,             // queue `count` key codes
  AwaitCharacter,    // a character key: its character comes with WM_CHAR
  SaveScreen,        // PrintScreen: the binding saves the screen, the program never sees it
  ToggleFullScreen,  // Alt+Enter: the binding toggles full screen, the program never sees it
};

struct Win32Key {
  Win32KeyAction action = Win32KeyAction::Ignore;
  std::uint8_t count = 0;               // 1 or 2 with Queue, else 0
  std::array<std::uint8_t, 2> codes{};  // an extended key is 0 followed by its scan code
  bool operator==(const Win32Key&) const = default;
};

// `virtualKey` is the wParam of WM_KEYDOWN or WM_SYSKEYDOWN, `extended` bit 24
// of its lParam (the grey keys; without it Home, the arrows and the like come
// from the keypad). Alt takes precedence over Ctrl, and Ctrl over Shift, as on
// the PC.
Win32Key TranslateVirtualKey(UINT virtualKey, bool extended, const HeldModifiers& held);

}  // namespace spectro
