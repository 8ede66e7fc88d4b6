// The keyboard and the waits of the Win32 binding that keep the window alive:
// KeyWaiting, WaitForNews, WakeMainFlow, ReadKeyCode, Pause. Every wait is one
// MsgWaitForMultipleObjectsEx on the window's queue, the quit event and the
// news timer, as long as there is nothing to do, never a busy loop.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ratio>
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

// The queue is looked at no more often than this by KeyWaiting, which the
// acquisition monitor calls several times a pass, unless a wait saw messages
// come; a key is then seen within a millisecond.
constexpr auto kQueueLookInterval = std::chrono::milliseconds(1);
// A wait this long or longer waits without a timeout: every way out is watched.
constexpr auto kEndlessWait = std::chrono::hours(24);
// CreateWaitableTimerExW: a timer that keeps to the time asked (Windows 10
// 1803 on), not to the system's tick of up to 15.6 ms.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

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

// News of WakeMainFlow for WaitForNews: pending since its last return; the
// main thread waits for it (so that another thread arms the timer); the timer
// is armed and its expiry not yet taken by a wait.
std::atomic<bool> newsPending{false};
std::atomic<bool> awaitingNews{false};
std::atomic<bool> newsWakeSet{false};
// When the first of the pending news came.
std::atomic<Clock::time_point> firstNewsAt{};
// Auto reset: a wait that ends by it takes its expiry. Made once, kept to the
// end.
std::atomic<HANDLE> newsTimer{nullptr};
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

// Takes the window's messages that are waiting, unless the queue was looked at
// less than a millisecond ago; requests to end are answered here, outside the
// window procedure, on the main thread.
void PumpMessages() {
  win32::AnswerQuitRequest();
  const Clock::time_point at = Clock::now();
  if (at - lastQueueLook < kQueueLookInterval) return;
  lastQueueLook = at;
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  win32::AnswerQuitRequest();
}

// Whole milliseconds, rounded up so that a wait never ends before its time;
// INFINITE for an endless one.
DWORD MillisecondsOf(Clock::duration wait) {
  if (wait >= kEndlessWait) return INFINITE;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<DWORD>(std::max<long long>(ms, 0));
}

// What ended a WaitForSignals.
enum class WaitEnd { Timeout, Messages, NewsTimer, Quit };

// Waits up to `timeout` for a message, the news timer or a request to end.
WaitEnd WaitForSignals(Clock::duration timeout) {
  std::array<HANDLE, 2> handles{};
  std::array<WaitEnd, 2> ends{};
  DWORD count = 0;
  if (const HANDLE quit = win32::QuitEvent()) {
    ends[count] = WaitEnd::Quit;
    handles[count++] = quit;
  }
  if (const HANDLE timer = newsTimer.load()) {
    ends[count] = WaitEnd::NewsTimer;
    handles[count++] = timer;
  }
  const DWORD result = MsgWaitForMultipleObjectsEx(count, handles.data(), MillisecondsOf(timeout),
                                                   QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (result == WAIT_OBJECT_0 + count) {
    lastQueueLook = {};  // messages came: take them at once
    return WaitEnd::Messages;
  }
  // The wait itself looked at the queue: a message that came just as it ended
  // for something else is taken by the next wait, which ends at once for it,
  // or by a KeyWaiting a millisecond on.
  lastQueueLook = Clock::now();
  if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count)
    return ends[result - WAIT_OBJECT_0];
  return WaitEnd::Timeout;
}

// Handles the window's messages until `deadline`, or until a key is queued when
// `untilKey`, presenting each change when it is due. It wakes for nothing
// else: the wait watches the queue, the quit event and the next present.
void HandleMessagesUntil(Clock::time_point deadline, bool untilKey) {
  for (;;) {
    PumpMessages();
    if (untilKey && !KeyQueueEmpty(keyQueue)) return;
    const Clock::time_point now = Clock::now();
    win32::PresentIfDue(now);
    if (now >= deadline) return;
    WaitForSignals(std::min(deadline, win32::NextPresentDue()) - now);
  }
}

// Without a window: sleeps until `deadline`, or until a request to end comes.
void WaitWithoutWindow(Clock::time_point deadline) {
  for (;;) {
    win32::AnswerQuitRequest();
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return;
    const HANDLE quit = win32::QuitEvent();
    const DWORD wait = MillisecondsOf(deadline - now);
    if (quit != nullptr) {
      WaitForSingleObject(quit, wait);
    } else {
      Sleep(wait);
    }
  }
}

// When news may end a wait: at the next frame, when it may be presented, or a
// little later, to move the frames away from news in step with them.
NewsFrame NewsDue() { return FrameOfNews(win32::LastFrameStart(), firstNewsAt.load()); }

// Sets the news timer off at `when`, at once when that has passed. Any thread.
void ArmNewsTimer(Clock::time_point when) noexcept {
  const HANDLE timer = newsTimer.load();
  if (timer == nullptr) return;
  using TimerTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;  // 100 ns
  const auto ticks = std::chrono::ceil<TimerTicks>(when - Clock::now()).count();
  LARGE_INTEGER due{};
  due.QuadPart = -std::max<std::int64_t>(ticks, 1);  // negative: relative to now
  SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
}

}  // namespace

bool KeyWaiting() {
  if (win32::Window() == nullptr) {
    win32::AnswerQuitRequest();
    return !KeyQueueEmpty(keyQueue);
  }
  PumpMessages();
  return !KeyQueueEmpty(keyQueue);
}

void ShowChanges() { win32::PresentIfDue(Clock::now()); }

void WaitForNews(std::uint64_t deadlineMs, std::uint64_t frameDeadlineMs) {
  const Clock::time_point exactDeadline = TimePointOfMilliseconds(deadlineMs);
  const Clock::time_point frameDeadline = TimePointOfMilliseconds(frameDeadlineMs);
  if (win32::Window() == nullptr) {
    // No window, no frames: news is looked at once a frame. (The program has
    // a window whenever it waits for news.)
    if (!newsPending.exchange(false)) {
      const Clock::time_point deadline = std::min(exactDeadline, frameDeadline);
      WaitWithoutWindow(std::min(deadline, Clock::now() + FRAME_INTERVAL));
    }
    return;
  }
  // From here on news arms the timer; news that came before is seen below.
  awaitingNews = true;
  for (;;) {
    PumpMessages();
    if (!KeyQueueEmpty(keyQueue)) break;
    const Clock::time_point now = Clock::now();
    // What was drawn before the wait is presented first, as its frame comes;
    // news and a frame deadline then wait for the next frame. (Were the wait
    // to end first, the caller's next look would present that drawing and
    // leave its own redraw a frame behind, and every frame after.)
    win32::PresentIfDue(now);
    const bool news = newsPending.load();
    const NewsFrame newsFrame = NewsDue();
    const Clock::time_point deadline = std::min(
        exactDeadline, FrameDeadline(win32::LastFrameStart(), frameDeadline,
                                     news ? std::optional(firstNewsAt.load()) : std::nullopt));
    if (news) {
      if (now >= newsFrame.due) {
        if (newsFrame.shifted) win32::ShiftFrames(FRAME_PHASE_MARGIN);
        break;
      }
      // News the timer was not armed for (it came before this wait, or the
      // timer went off for earlier news).
      if (!newsWakeSet.exchange(true)) ArmNewsTimer(newsFrame.due);
    }
    if (now >= deadline) break;
    const WaitEnd end = WaitForSignals(std::min(deadline, win32::NextPresentDue()) - now);
    if (end == WaitEnd::NewsTimer) newsWakeSet = false;  // its expiry is taken
  }
  awaitingNews = false;
  if (newsWakeSet.exchange(false)) CancelWaitableTimer(newsTimer.load());
  // What came so far is the caller's to look at now.
  newsPending = false;
  win32::AnswerQuitRequest();
}

void WakeMainFlow() noexcept {
  if (!newsPending.load()) {
    firstNewsAt = Clock::now();
    newsPending = true;
  }
  // A main flow that does not wait for news looks at it when it does; one
  // that waits has the timer armed once, for the frame after the last present.
  if (!awaitingNews || newsWakeSet.exchange(true)) return;
  ArmNewsTimer(NewsDue().due);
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
  if (newsTimer.load() == nullptr) {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    // Before Windows 10 1803: a timer of the system's tick.
    if (timer == nullptr) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    newsTimer = timer;
  }
  newsPending = false;
  newsWakeSet = false;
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
