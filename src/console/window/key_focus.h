// Which key presses are the window's own, for the windowed bindings. A window
// takes a key press only while it holds the input focus, and only of a key
// that went down while it held it: a key already held when the focus came
// (pressed in another window, which may have closed at that very press) stays
// the other window's until it is released, and its auto-repeats are no presses
// here, whatever the system says of them.
//
// Keys are named by the binding's own numbers below KEY_FOCUS_KEYS (X key
// codes, SDL scan codes, Windows virtual keys). Plain data and pure functions:
// the binding's main thread.
#pragma once

#include <bitset>
#include <cstddef>

namespace spectro {

inline constexpr std::size_t KEY_FOCUS_KEYS = 512;
using HeldKeys = std::bitset<KEY_FOCUS_KEYS>;

struct KeyFocus {
  bool focused = false;
  HeldKeys own;     // held, and pressed while the window held the focus
  HeldKeys others;  // held, but pressed elsewhere or before the focus came
};

// The focus came; `held` are the keys down at that moment, every one of them
// another's.
void FocusCame(KeyFocus& focus, const HeldKeys& held);
void FocusWent(KeyFocus& focus);
// A press of `key`, `repeat` when the system calls it an auto-repeat: true when
// it is the window's. A repeat is the window's only when its first press was.
bool TakeKeyPress(KeyFocus& focus, std::size_t key, bool repeat);
void KeyReleased(KeyFocus& focus, std::size_t key);

}  // namespace spectro
