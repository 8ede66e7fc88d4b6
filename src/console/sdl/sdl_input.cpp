// The keyboard, the window's events and the quit signals of the SDL binding,
// and the waits that keep the window alive: KeyWaiting, ReadKeyCode, Pause.
#include <SDL.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <span>

#include "console/console.h"
#include "console/font.h"
#include "console/sdl/display_wait.h"
#include "console/sdl/sdl_console.h"
#include "console/sdl/sdl_internal.h"
#include "console/sdl/sdl_keys.h"
#include "console/sdl/utf8.h"
#include "console/sdl/x11_key_events.h"
#include "console/window/key_focus.h"
#include "console/window/key_queue.h"

namespace spectro {
namespace {

using sdl::Clock;

// The display is looked at no more often than this by KeyWaiting, which the
// acquisition monitor calls four times a pass; a key is then seen within a
// millisecond.
constexpr auto kDisplayLookInterval = std::chrono::milliseconds(1);
Clock::time_point lastDisplayLook{};

// News of WakeMainFlow since the last WaitForNews returned. The news that
// finds none pending sets the wake-up, for the frame after the last present:
// a wait under way then ends for it, and a wait that begins with news pending
// sees the flag and waits only until that frame. WaitForNews calls the
// wake-up off as it takes the news.
std::atomic<bool> newsPending{false};
// When the first of that news came.
std::atomic<Clock::time_point> firstNewsAt{};
// Where the display wait has no fast path, news comes as an SDL event of this
// type; at most one queued.
std::atomic<Uint32> wakeEventType{0};
std::atomic<bool> wakeQueued{false};

KeyQueue keyQueue;
std::uint64_t keysRead = 0;     // for the presentation trace
bool scanCodeFollows = false;   // the last code read was the 0 of an extended key
bool codeModifierHeld = false;  // as of the latest key event: Alt or Ctrl, see TypesNoText
bool presentPending = false;    // the window was exposed or resized

// Which presses are the window's: told by the X events when the window is an
// X11 window (keys by their X key codes), else by SDL's (by scan codes).
KeyFocus keyFocus;
bool x11Keys = false;
bool pressTaken = false;  // the latest press is the window's: so is the text it types
// The modifiers the latest press may have come with, from its X event: SDL's
// own state can hold a Shift or Ctrl that was not down at the press.
Uint16 possibleModifiers = static_cast<Uint16>(~0u);

// With the left Alt or Ctrl a key gives codes of its own, never its character:
// the text SDL sends with it is not typed.
bool TypesNoText(Uint16 modifiers) { return (modifiers & (KMOD_LALT | KMOD_CTRL)) != 0; }

void QueueText(const char* text) {
  for (char32_t character : DecodeUtf8(text)) {
    const std::uint8_t code = UnicodeToCodePage(character);
    if (code != 0 && PushKey(keyQueue, std::span(&code, 1))) sdl::TraceKey();  // others are dropped
  }
}

void HandleKeyDown(const SDL_KeyboardEvent& event) {
  const auto modifiers = static_cast<Uint16>(event.keysym.mod & possibleModifiers);
  codeModifierHeld = TypesNoText(modifiers);
  if (!x11Keys) pressTaken = TakeKeyPress(keyFocus, event.keysym.scancode, event.repeat != 0);
  if (!pressTaken) return;
  const TranslatedKey key = TranslateKey(event.keysym.sym, modifiers);
  const bool repeat = event.repeat != 0;
  switch (key.action) {
    case KeyAction::Queue:
      if (PushKey(keyQueue, std::span(key.codes.data(), key.count))) sdl::TraceKey();
      break;
    case KeyAction::SaveScreen:
      if (!repeat) sdl::SaveScreenshot();
      break;
    case KeyAction::ToggleFullScreen:
      if (!repeat) sdl::ToggleFullScreen();
      break;
    case KeyAction::AwaitText:
    case KeyAction::Ignore:
      break;
  }
}

// An X event comes before the SDL events SDL makes of it: a key's press
// decides whether its SDL_KEYDOWN and SDL_TEXTINPUT count.
void HandleX11Event(const SDL_SysWMmsg& message) {
  const sdl::X11KeyNews news = sdl::ReadX11KeyNews(message);
  switch (news.kind) {
    case sdl::X11KeyNews::Kind::FocusCame:
      FocusCame(keyFocus, news.held);
      break;
    case sdl::X11KeyNews::Kind::FocusWent:
      FocusWent(keyFocus);
      break;
    case sdl::X11KeyNews::Kind::KeyPressed:
      // A held key's repeats are presses of their own in X, each decided alike.
      pressTaken = TakeKeyPress(keyFocus, news.key, false);
      possibleModifiers = news.possibleModifiers;
      break;
    case sdl::X11KeyNews::Kind::KeyReleased:
      KeyReleased(keyFocus, news.key);
      break;
    case sdl::X11KeyNews::Kind::Nothing:
      break;
  }
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      sdl::RequestQuit(QuitCause::WindowClosed);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      presentPending = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Alt or Ctrl may have gone up in another window.
      codeModifierHeld = TypesNoText(static_cast<Uint16>(SDL_GetModState()));
      if (x11Keys) break;
      if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        FocusCame(keyFocus, {});  // SDL does not tell which keys are held
      } else {
        FocusWent(keyFocus);
      }
      break;
    default:
      break;
  }
}

void HandleEvent(const SDL_Event& event) {
  if (wakeEventType != 0 && event.type == wakeEventType) {
    wakeQueued = false;
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      sdl::RequestQuit(QuitCause::WindowClosed);
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_KEYUP:
      codeModifierHeld = TypesNoText(event.key.keysym.mod);
      if (!x11Keys) KeyReleased(keyFocus, event.key.keysym.scancode);
      break;
    case SDL_TEXTINPUT:
      if (pressTaken && !codeModifierHeld) QueueText(event.text.text);
      break;
    case SDL_SYSWMEVENT:
      if (event.syswm.msg != nullptr) HandleX11Event(*event.syswm.msg);
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_RENDER_TARGETS_RESET:
      presentPending = true;
      break;
    default:
      break;
  }
}

// Requests to end are answered here, outside any SDL call, on the main thread.
// The display is asked for events only when it may have sent some: polling for
// keys hundreds of times a second then costs no reads of its connection.
void HandlePendingEvents() {
  sdl::AnswerQuitRequest();  // a display that is gone is not asked anything
  const Clock::time_point now = Clock::now();
  if (now - lastDisplayLook >= kDisplayLookInterval) {
    lastDisplayLook = now;
    if (sdl::DisplayMayHaveEvents()) SDL_PumpEvents();
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
    HandleEvent(event);
  sdl::AnswerQuitRequest();
  if (presentPending) {
    presentPending = false;
    PresentNow();
  }
}

int MillisecondsUntil(Clock::time_point wakeUp, Clock::time_point now) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wakeUp - now).count());
}

// Waits up to `timeout` on the display connection itself, never in
// SDL_WaitEventTimeout: while the main thread waits in that, every event SDL
// queues (the Esc itself) makes SDL send a wake-up to the window over a second
// X connection. The server may take that request after the window's
// destruction on the first connection (at Esc, under load), and its BadWindow
// error ends the process through Xlib's default handler with exit code 1.
// True when the display sent events.
bool WaitForDisplay(Clock::duration timeout) {
  if (sdl::WaitForDisplayOrWake(timeout) == sdl::WaitEnd::DisplayEvents) {
    lastDisplayLook = {};  // events came: take them at once
    return true;
  }
  lastDisplayLook = Clock::now();  // the wait itself looked at the display
  return false;
}

// Handles the window's events until `deadline`, or until a key is queued when
// `untilKey`, presenting each change when it is due. It wakes for nothing
// else: the wait watches the display, the quit requests and the next present.
void HandleEventsUntil(Clock::time_point deadline, bool untilKey) {
  for (;;) {
    HandlePendingEvents();
    if (untilKey && !KeyQueueEmpty(keyQueue)) return;
    const Clock::time_point now = Clock::now();
    sdl::PresentIfDue(now);
    if (now >= deadline) return;
    WaitForDisplay(std::min(deadline, sdl::NextPresentDue()) - now);
  }
}

// Without a window: sleeps until `deadline`, or until a request to end comes.
void WaitWithoutWindow(Clock::time_point deadline) {
  for (;;) {
    sdl::AnswerQuitRequest();
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return;
    pollfd quit{sdl::QuitWakeFd(), POLLIN, 0};
    const auto wait = std::min<Clock::duration>(deadline - now, std::chrono::hours(1));
    ::poll(&quit, 1, MillisecondsUntil(now + wait, now));
  }
}

// When news may end a wait: at the next frame, when it may be presented, or a
// little later, to move the frames away from news in step with them.
NewsFrame NewsDue() { return FrameOfNews(sdl::lastFrameStart.load(), firstNewsAt.load()); }

}  // namespace

bool KeyWaiting() {
  if (sdl::Window() == nullptr) {
    sdl::AnswerQuitRequest();
    return !KeyQueueEmpty(keyQueue);
  }
  HandlePendingEvents();
  return !KeyQueueEmpty(keyQueue);
}

void ShowChanges() { sdl::PresentIfDue(Clock::now()); }

void WaitForNews(std::uint64_t deadlineMs, std::uint64_t frameDeadlineMs) {
  const Clock::time_point exactDeadline = TimePointOfMilliseconds(deadlineMs);
  const Clock::time_point frameDeadline = TimePointOfMilliseconds(frameDeadlineMs);
  if (sdl::Window() == nullptr) {
    // No window, no frames: news is looked at once a frame. (The program has
    // a window whenever it waits for news.)
    if (!newsPending.exchange(false)) {
      const Clock::time_point deadline = std::min(exactDeadline, frameDeadline);
      WaitWithoutWindow(std::min(deadline, Clock::now() + FRAME_INTERVAL));
    }
    return;
  }
  for (;;) {
    HandlePendingEvents();
    if (!KeyQueueEmpty(keyQueue)) break;
    const Clock::time_point now = Clock::now();
    // What was drawn before the wait is presented first, as its frame comes;
    // news and a frame deadline then wait for the next frame. (Were the wait
    // to end first, the caller's next look would present that drawing and
    // leave its own redraw a frame behind, and every frame after.)
    sdl::PresentIfDue(now);
    const bool news = newsPending.load();
    const NewsFrame newsFrame = NewsDue();
    const Clock::time_point deadline = std::min(
        exactDeadline, FrameDeadline(sdl::lastFrameStart.load(), frameDeadline,
                                     news ? std::optional(firstNewsAt.load()) : std::nullopt));
    const bool newsDue = news && now >= newsFrame.due;
    if (newsDue && newsFrame.shifted) sdl::ShiftFrames(FRAME_PHASE_MARGIN);
    if (newsDue || now >= deadline) break;
    Clock::time_point wakeUp = std::min(deadline, sdl::NextPresentDue());
    if (news) wakeUp = std::min(wakeUp, newsFrame.due);
    WaitForDisplay(wakeUp - now);
  }
  // What came so far is the caller's to look at now. News after this sets
  // the wake-up anew, whatever the order of the two.
  sdl::CancelDisplayWake();
  newsPending = false;
  sdl::AnswerQuitRequest();
}

void WakeMainFlow() noexcept {
  // Only the first news since the main flow last took it sets the wake-up;
  // a wake-up called off after it was set leaves the flag for WaitForNews to
  // see before it waits.
  if (newsPending.load()) return;
  firstNewsAt = Clock::now();
  if (newsPending.exchange(true)) return;
  if (sdl::WakeDisplayWaitAt(NewsDue().due)) return;
  // An SDL event, where the display wait has no fast path, costs a trip
  // through the display server.
  if (wakeEventType == 0 || wakeQueued.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEventType;
  if (SDL_PushEvent(&event) != 1) wakeQueued = false;
}

std::uint8_t ReadKeyCode() {
  if (KeyQueueEmpty(keyQueue)) {
    if (sdl::Window() != nullptr) {
      HandleEventsUntil(Clock::time_point::max(), true);
    } else {
      // Without a window no key can come; wait as the keyboard would.
      WaitWithoutWindow(Clock::time_point::max());
    }
  }
  const std::uint8_t code = PopKeyCode(keyQueue);
  if (!scanCodeFollows) ++keysRead;
  scanCodeFollows = !scanCodeFollows && code == KEY_EXTENDED;
  return code;
}

void Pause(int milliseconds) {
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  if (sdl::Window() != nullptr) {
    HandleEventsUntil(deadline, false);
  } else {
    WaitWithoutWindow(deadline);
  }
}

namespace sdl {

std::uint64_t KeysRead() { return keysRead; }

void StartInput() {
  if (wakeEventType == 0) {
    const Uint32 registered = SDL_RegisterEvents(1);
    if (registered != static_cast<Uint32>(-1)) wakeEventType = registered;
  }
  wakeQueued = false;
  newsPending = false;
  sdl::StartDisplayWait(sdl::Window());
  keyQueue = {};
  codeModifierHeld = false;
  presentPending = false;
  // The X events are asked for before SDL's first pump, which brings the
  // window's first FocusIn with the keys held then; a focus that came before
  // counts from now (the keyboard asked now may be ahead of the queue).
  keyFocus = {};
  pressTaken = false;
  possibleModifiers = static_cast<Uint16>(~0u);
  x11Keys = StartX11KeyEvents(sdl::Window());
  const bool focused = x11Keys ? X11WindowFocused()
                               : (SDL_GetWindowFlags(sdl::Window()) & SDL_WINDOW_INPUT_FOCUS) != 0;
  if (focused) FocusCame(keyFocus, {});
  SDL_StartTextInput();
}

void StopInput() {
  wakeEventType = 0;
  StopX11KeyEvents();
  sdl::StopDisplayWait();
  SDL_StopTextInput();
}

}  // namespace sdl
}  // namespace spectro
