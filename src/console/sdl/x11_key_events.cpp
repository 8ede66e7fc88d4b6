#include "console/sdl/x11_key_events.h"

#include <X11/Xlib.h>

#include <cstddef>

namespace spectro::sdl {
namespace {

constexpr std::size_t kKeymapBytes = 32;  // bit b of byte n: key code 8n + b
constexpr std::size_t kBitsPerByte = 8;
constexpr std::size_t kFirstKeymapByte = 1;  // key codes 0 to 7 do not exist

Display* display = nullptr;  // while the window is an X11 window
Window xWindow = 0;
bool keymapDue = false;  // a FocusIn came; the keymap that follows it tells the keys held

HeldKeys KeysIn(const char* keymap) {
  HeldKeys held;
  for (std::size_t byte = kFirstKeymapByte; byte < kKeymapBytes; ++byte) {
    const auto bits = static_cast<unsigned char>(keymap[byte]);
    for (std::size_t bit = 0; bit < kBitsPerByte; ++bit) {
      if ((bits >> bit & 1u) != 0) held[byte * kBitsPerByte + bit] = true;
    }
  }
  return held;
}

// Shift and Control have masks of their own in the X protocol; the others
// (Alt, NumLock) lie where the keyboard's mapping puts them, and are left to SDL.
std::uint16_t PossibleModifiers(unsigned state) {
  auto possible = static_cast<std::uint16_t>(~(KMOD_SHIFT | KMOD_CTRL));
  if ((state & ShiftMask) != 0) possible |= KMOD_SHIFT;
  if ((state & ControlMask) != 0) possible |= KMOD_CTRL;
  return possible;
}

}  // namespace

bool StartX11KeyEvents(SDL_Window* window) {
  StopX11KeyEvents();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xWindow = info.info.x11.window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

void StopX11KeyEvents() {
  if (display != nullptr) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  display = nullptr;
  xWindow = 0;
  keymapDue = false;
}

bool X11WindowFocused() {
  if (display == nullptr) return false;
  Window focus = 0;
  int revertTo = 0;
  XGetInputFocus(display, &focus, &revertTo);
  return focus == xWindow;
}

X11KeyNews ReadX11KeyNews(const SDL_SysWMmsg& message) {
  X11KeyNews news;
  if (display == nullptr || message.subsystem != SDL_SYSWM_X11) return news;
  const XEvent& event = message.msg.x11.event;
  switch (event.type) {
    case FocusIn:
      keymapDue = event.xfocus.window == xWindow;
      break;
    case FocusOut:
      if (event.xfocus.window == xWindow) {
        keymapDue = false;
        news.kind = X11KeyNews::Kind::FocusWent;
      }
      break;
    case KeymapNotify:
      // It follows every FocusIn and EnterNotify at once, and names no window.
      if (keymapDue) {
        keymapDue = false;
        news.kind = X11KeyNews::Kind::FocusCame;
        news.held = KeysIn(event.xkeymap.key_vector);
      }
      break;
    case KeyPress:
    case KeyRelease:
      if (event.xkey.window == xWindow) {
        news.kind =
            event.type == KeyPress ? X11KeyNews::Kind::KeyPressed : X11KeyNews::Kind::KeyReleased;
        news.key = event.xkey.keycode;
        news.possibleModifiers = PossibleModifiers(event.xkey.state);
      }
      break;
    default:
      break;
  }
  return news;
}

}  // namespace spectro::sdl
