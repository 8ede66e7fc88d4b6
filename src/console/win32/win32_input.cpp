// The keyboard and the waits of the Win32 binding that keep the window alive:
// KeyWaiting, WakeMainFlow, ReadKeyCode, Pause. Every wait is one
// MsgWaitForMultipleObjectsEx on the window's queue, the wake event and the
// quit event, never a busy loop.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <span>

#include "console/console.h"
#include "console/font.h"
#include "console/win32/win32_internal.h"
#include "console/win32/win32_keys.h"
#include "console/window/key_focus.h"
#include "console/window/key_queue.h"

namespace spectro {
namespace {

using win32::Clock;

// The longest a wait blocks before it looks again.
constexpr auto kLongestWait = std::chrono::milliseconds(50);
// How long KeyWaiting waits when nothing has happened since its last call: the
// acquisition monitor calls it four times a pass, so a quiet pass takes about
// one frame.
constexpr auto kQuietPollWait = std::chrono::milliseconds(5);
// After something happened (a message, a WakeMainFlow), KeyWaiting does not
// wait for this many calls: one pass of the acquisition monitor, so that its
// redraw shows the news at once.
constexpr int kBusyPolls = 4;
// The queue is looked at no more often than this while the main flow polls
// without waiting; a key is then seen within a millisecond.
constexpr auto kQueueLookInterval = std::chrono::milliseconds(1);

constexpr LPARAM kExtendedKeyBit = LPARAM{1} << 24;
constexpr LPARAM kPreviousStateBit = LPARAM{1} << 30;  // set: a held key's repeat
constexpr SHORT kKeyDownBit = static_cast<SHORT>(0x8000);
constexpr int kVirtualKeys = 256;
constexpr wchar_t kFirstPrintable = 0x20;
constexpr wchar_t kDelete = 0x7F;
// A character beyond the Basic Multilingual Plane comes as two UTF-16 units.
constexpr wchar_t kHighSurrogateFirst = 0xD800;
constexpr wchar_t kHighSurrogateLast = 0xDBFF;
constexpr wchar_t kLowSurrogateFirst = 0xDC00;
constexpr wchar_t kLowSurrogateLast = 0xDFFF;
constexpr char32_t kFirstBeyondPlane = 0x10000;
constexpr int kSurrogateBits = 10;

std::atomic<int> busyPolls{0};
std::atomic<bool> waitingForNews{false};
std::atomic<HANDLE> wakeEvent{nullptr};  // auto reset; made once, kept to the end
Clock::time_point lastQueueLook{};

KeyQueue keyQueue;
std::uint64_t keysRead = 0;    // for the presentation trace
bool scanCodeFollows = false;  // the last code read was the 0 of an extended key
wchar_t highSurrogate = 0;     // the first half of a character beyond the BMP
// PrintScreen: Windows often sends only its release; a press seen is not saved
// again at the release.
bool printScreenDown = false;
// Which presses are the window's, by virtual key.
KeyFocus keyFocus;
bool pressTaken = false;  // the latest press is the window's: so is its WM_CHAR

bool Held(int virtualKey) { return (GetKeyState(virtualKey) & kKeyDownBit) != 0; }

// The keys down as the window's messages tell it up to now, the focus coming
// among them: in order with the queue, as the keyboard itself (GetAsyncKeyState)
// is not; a key pressed after the focus came, still queued, is no held key.
HeldKeys KeysHeldSoFar() {
  HeldKeys held;
  for (int key = 1; key < kVirtualKeys; ++key) {
    if (Held(key)) held[static_cast<std::size_t>(key)] = true;
  }
  return held;
}

HeldModifiers HeldNow() {
  HeldModifiers held;
  held.leftAlt = Held(VK_LMENU);
  held.rightAlt = Held(VK_RMENU);
  held.ctrl = Held(VK_CONTROL);
  held.shift = Held(VK_SHIFT);
  return held;
}

void QueueCharacter(wchar_t unit) {
  char32_t character = unit;
  if (unit >= kHighSurrogateFirst && unit <= kHighSurrogateLast) {
    highSurrogate = unit;
    return;
  }
  if (unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast) {
    if (highSurrogate == 0) return;
    character = kFirstBeyondPlane +
                (static_cast<char32_t>(highSurrogate - kHighSurrogateFirst) << kSurrogateBits) +
                static_cast<char32_t>(unit - kLowSurrogateFirst);
  }
  highSurrogate = 0;
  // The control characters come with their keys (Enter, Tab, Ctrl+letter).
  if (character < kFirstPrintable || character == kDelete) return;
  const std::uint8_t code = UnicodeToCodePage(character);
  if (code != 0 && PushKey(keyQueue, std::span(&code, 1))) win32::TraceKey();  // others are dropped
}

bool HandleKeyDown(WPARAM wParam, LPARAM lParam) {
  const bool repeat = (lParam & kPreviousStateBit) != 0;
  // Another window's key, its repeats included, gets no default handling
  // either: a held Alt+F4 would close this window too.
  pressTaken = TakeKeyPress(keyFocus, wParam, repeat);
  if (!pressTaken) return true;
  const bool extended = (lParam & kExtendedKeyBit) != 0;
  const Win32Key key = TranslateVirtualKey(static_cast<UINT>(wParam), extended, HeldNow());
  switch (key.action) {
    case Win32KeyAction::Queue:
      if (PushKey(keyQueue, std::span(key.codes.data(), key.count))) win32::TraceKey();
      return true;
    case Win32KeyAction::SaveScreen:
      if (!repeat) win32::SaveScreenshot();
      printScreenDown = true;
      return true;
    case Win32KeyAction::ToggleFullScreen:
      if (!repeat) win32::ToggleFullScreen();
      return true;
    case Win32KeyAction::System:
      return false;
    case Win32KeyAction::AwaitCharacter:
    case Win32KeyAction::Ignore:
      break;
  }
  // F10 and Alt alone start the window menu in the default handling.
  return wParam == VK_F10 || wParam == VK_MENU;
}

// Takes the window's messages that are waiting, at most once a millisecond
// unless `now`; requests to end are answered here, outside the window
// procedure, on the main thread.
void PumpMessages(bool now) {
  win32::AnswerQuitRequest();
  const Clock::time_point at = Clock::now();
  if (!now && at - lastQueueLook < kQueueLookInterval) return;
  lastQueueLook = at;
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    busyPolls = kBusyPolls;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  win32::AnswerQuitRequest();
}

DWORD MillisecondsOf(Clock::duration wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<DWORD>(std::clamp<long long>(ms, 0, kLongestWait.count()));
}

// Waits up to `timeout` for a message, a WakeMainFlow or a request to end.
// True when messages came.
bool WaitForNews(Clock::duration timeout) {
  std::array<HANDLE, 2> handles{};
  DWORD count = 0;
  if (wakeEvent.load() != nullptr) handles[count++] = wakeEvent.load();
  if (win32::QuitEvent() != nullptr) handles[count++] = win32::QuitEvent();
  const DWORD result = MsgWaitForMultipleObjectsEx(count, handles.data(), MillisecondsOf(timeout),
                                                   QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  return result == WAIT_OBJECT_0 + count;
}

// Handles the window's messages until `deadline`, or until a key is queued when
// `untilKey`, presenting each change when it is due.
void HandleMessagesUntil(Clock::time_point deadline, bool untilKey) {
  for (;;) {
    PumpMessages(true);
    if (untilKey && !KeyQueueEmpty(keyQueue)) return;
    const Clock::time_point now = Clock::now();
    win32::PresentIfDue(now);
    if (now >= deadline) return;
    WaitForNews(std::min({deadline, win32::NextPresentDue(), now + kLongestWait}) - now);
  }
}

// Without a window: sleeps until `deadline`, or until a request to end comes.
void WaitWithoutWindow(Clock::time_point deadline) {
  for (;;) {
    win32::AnswerQuitRequest();
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return;
    const HANDLE quit = win32::QuitEvent();
    const DWORD wait = MillisecondsOf(std::min<Clock::duration>(deadline - now, kLongestWait));
    if (quit != nullptr) {
      WaitForSingleObject(quit, wait);
    } else {
      Sleep(wait);
    }
  }
}

}  // namespace

bool KeyWaiting() {
  if (win32::Window() == nullptr) {
    win32::AnswerQuitRequest();
    return !KeyQueueEmpty(keyQueue);
  }
  PumpMessages(false);
  const Clock::time_point now = Clock::now();
  win32::PresentIfDue(now);
  if (!KeyQueueEmpty(keyQueue)) return true;
  if (busyPolls > 0) {
    --busyPolls;
    return false;
  }
  // Nothing lately: wait a little for a key, a byte or the frame.
  const Clock::time_point wakeUp = std::min(now + kQuietPollWait, win32::NextPresentDue());
  waitingForNews = true;
  if (busyPolls == 0 && wakeUp > now && WaitForNews(wakeUp - now)) PumpMessages(true);
  waitingForNews = false;
  win32::AnswerQuitRequest();
  win32::PresentIfDue(Clock::now());
  return !KeyQueueEmpty(keyQueue);
}

void WakeMainFlow() noexcept {
  busyPolls = kBusyPolls;
  // Only a main flow that waits needs waking, and only when the news could be
  // presented at once: otherwise its own wait, never longer than
  // kQuietPollWait, ends before the next frame is due.
  if (!waitingForNews) return;
  if (Clock::now() - win32::LastPresentStart() < win32::FRAME_INTERVAL - kQuietPollWait) return;
  const HANDLE event = wakeEvent.load();
  if (event != nullptr) SetEvent(event);
}

std::uint8_t ReadKeyCode() {
  if (KeyQueueEmpty(keyQueue)) {
    if (win32::Window() != nullptr) {
      HandleMessagesUntil(Clock::time_point::max(), true);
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
  if (win32::Window() != nullptr) {
    HandleMessagesUntil(deadline, false);
  } else {
    WaitWithoutWindow(deadline);
  }
}

namespace win32 {

std::uint64_t KeysRead() { return keysRead; }

void StartInput() {
  if (wakeEvent.load() == nullptr) wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  keyQueue = {};
  highSurrogate = 0;
  printScreenDown = false;
  keyFocus = {};
  pressTaken = false;
  const HWND window = Window();
  if (window != nullptr && GetFocus() == window) FocusCame(keyFocus, KeysHeldSoFar());
}

bool HandleKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return HandleKeyDown(wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool others = wParam < KEY_FOCUS_KEYS && keyFocus.others[wParam];
      KeyReleased(keyFocus, wParam);
      if (wParam == VK_SNAPSHOT) {
        if (!printScreenDown && !others) SaveScreenshot();
        printScreenDown = false;
        return true;
      }
      return wParam == VK_F10 || wParam == VK_MENU;
    }
    case WM_CHAR:
      if (pressTaken) QueueCharacter(static_cast<wchar_t>(wParam));
      return true;
    case WM_SYSCHAR:
      // With the left Alt the key has its own code; the right Alt alone types.
      if (pressTaken && !Held(VK_LMENU)) QueueCharacter(static_cast<wchar_t>(wParam));
      return true;
    case WM_SETFOCUS:
      FocusCame(keyFocus, KeysHeldSoFar());
      return false;
    case WM_KILLFOCUS:
      FocusWent(keyFocus);
      return false;
    default:
      return false;
  }
}

}  // namespace win32
}  // namespace spectro
