// What the X server itself says about the window's input focus and its keys,
// from the X events SDL passes on as SDL_SYSWMEVENT. SDL's own focus events
// leave out the focus that follows the pointer (no window manager), and a key
// held since before the focus came arrives through SDL as a fresh press; the X
// events tell both: FocusIn and FocusOut of any kind, the keymap the server
// sends right after each FocusIn, and each key's press and release by its X
// key code.
//
// Thread: the main thread. Lifecycle: StartX11KeyEvents once the window exists
// and before SDL's events are first pumped; StopX11KeyEvents before it goes.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

#include "console/window/key_focus.h"

namespace spectro::sdl {

// Asks SDL for the X events of `window`; false when it is no X11 window, and
// SDL's own events are all there is.
bool StartX11KeyEvents(SDL_Window* window);
void StopX11KeyEvents();

// Whether the window holds the input focus now: for the start, before the
// first focus event.
bool X11WindowFocused();

struct X11KeyNews {
  enum class Kind : std::uint8_t { Nothing, FocusCame, FocusWent, KeyPressed, KeyReleased };
  Kind kind = Kind::Nothing;
  unsigned key = 0;  // the X key code, with KeyPressed and KeyReleased
  // With KeyPressed: the SDL modifiers that may have been held at the press,
  // KMOD_SHIFT and KMOD_CTRL as the event's own state says. SDL's modifier
  // state can be ahead of its queue: at a FocusIn it asks the keyboard as it
  // is now, with a Shift down whose press is still queued behind this key.
  std::uint16_t possibleModifiers = 0;
  HeldKeys held;  // the keys down as the focus came, with FocusCame
};

// What one X event says; Kind::Nothing for the rest. The focus comes with the
// keymap that follows FocusIn, so that it holds the keys as they were then.
X11KeyNews ReadX11KeyNews(const SDL_SysWMmsg& message);

}  // namespace spectro::sdl
