#include "console/window/key_focus.h"

namespace spectro {

void FocusCame(KeyFocus& focus, const HeldKeys& held) {
  focus.focused = true;
  focus.own.reset();
  focus.others = held;
}

void FocusWent(KeyFocus& focus) { focus.focused = false; }

bool TakeKeyPress(KeyFocus& focus, std::size_t key, bool repeat) {
  if (key >= KEY_FOCUS_KEYS) return focus.focused;  // not followed: the focus decides
  const bool taken = focus.focused && !focus.others[key] && (!repeat || focus.own[key]);
  if (taken) {
    focus.own[key] = true;
  } else {
    focus.others[key] = true;
  }
  return taken;
}

void KeyReleased(KeyFocus& focus, std::size_t key) {
  if (key >= KEY_FOCUS_KEYS) return;
  focus.own[key] = false;
  focus.others[key] = false;
}

}  // namespace spectro
