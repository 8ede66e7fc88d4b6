#include "console/sdl/display_wait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "console/sdl/sdl_internal.h"

// Xlib's header for its own code and its extensions', for LockDisplay; last,
// since it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace spectro::sdl {
namespace {

Display* x11 = nullptr;  // the X connection, when the window is on X11
int displayFd = -1;
std::atomic<int> wakeFd{-1};  // a timerfd on CLOCK_MONOTONIC (steady_clock)

// Xlib calls these when the connection breaks (the server ended, the session
// closed). Its own would print and exit the process on the spot; these note
// the loss and return, so that the program ends through its release steps.
// Xlib marks the connection dead, and its later calls return at once.
int OnDisplayIoError(Display* /*display*/) {
  RequestQuit(QuitCause::DisplayLost);
  return 0;
}

// Xlib gives up the display's lock before it calls the two handlers, so that
// the atexit handlers of the exit that normally follows may still call it.
// When the exit handler returns instead, the call that met the broken
// connection (XSync, say) gives the lock up once more on its way out: a second
// unlock of a mutex nobody holds. Taking the lock back here pairs that unlock.
// (Inside XCheckIfEvent, Xlib's unlock and this lock are both skipped alike.)
void OnDisplayIoErrorExit(Display* display, void* /*data*/) {
  RequestQuit(QuitCause::DisplayLost);
  LockDisplay(display);
}

void DrainWakeups() {
  std::uint64_t expirations = 0;
  [[maybe_unused]] const ssize_t n = ::read(wakeFd.load(), &expirations, sizeof expirations);
}

timespec TimespecOf(std::chrono::nanoseconds span) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(span);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

}  // namespace

void CatchDisplayLoss() { XSetIOErrorHandler(OnDisplayIoError); }

void WithdrawWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (DisplayLost() || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  Display* display = info.info.x11.display;
  XWithdrawWindow(display, info.info.x11.window, DefaultScreen(display));
  XSync(display, False);
}

void StartDisplayWait(SDL_Window* window) {
  StopDisplayWait();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorExitHandler(info.info.x11.display, OnDisplayIoErrorExit, nullptr);
  const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return;
  x11 = info.info.x11.display;
  displayFd = ConnectionNumber(x11);
  wakeFd = fd;
}

void StopDisplayWait() {
  const int fd = wakeFd.exchange(-1);
  if (fd >= 0) ::close(fd);
  x11 = nullptr;
  displayFd = -1;
}

bool DisplayMayHaveEvents() {
  if (DisplayLost()) return false;
  if (x11 == nullptr) return true;
  // Events Xlib has read already, or bytes waiting on the socket.
  if (XEventsQueued(x11, QueuedAlready) > 0) return true;
  pollfd connection{displayFd, POLLIN, 0};
  return ::poll(&connection, 1, 0) > 0;
}

WaitEnd WaitForDisplayOrWake(std::chrono::nanoseconds timeout) {
  if (x11 == nullptr) {
    const auto milliseconds =
        std::chrono::ceil<std::chrono::milliseconds>(
            std::min<std::chrono::nanoseconds>(timeout, FALLBACK_LONGEST_WAIT))
            .count();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds)) != 1) return WaitEnd::Quiet;
    SDL_PushEvent(&event);  // handled with the rest by the caller
    return WaitEnd::DisplayEvents;
  }
  if (DisplayLost()) return WaitEnd::Woken;
  if (XEventsQueued(x11, QueuedAlready) > 0) return WaitEnd::DisplayEvents;
  std::array<pollfd, 3> fds{
      {{displayFd, POLLIN, 0}, {wakeFd.load(), POLLIN, 0}, {QuitWakeFd(), POLLIN, 0}}};
  // A wait without end (ReadKeyCode's) is one: every way out is watched.
  const timespec wait = TimespecOf(std::max<std::chrono::nanoseconds>(timeout, {}));
  const bool endless = timeout >= std::chrono::hours(24);
  if (::ppoll(fds.data(), fds.size(), endless ? nullptr : &wait, nullptr) <= 0) {
    return WaitEnd::Quiet;
  }
  if ((fds[1].revents & POLLIN) != 0) DrainWakeups();
  return fds[0].revents != 0 ? WaitEnd::DisplayEvents : WaitEnd::Woken;
}

bool WakeDisplayWaitAt(Clock::time_point when) noexcept {
  const int fd = wakeFd.load();
  if (fd < 0) return false;
  // A time of zero would disarm the timer: the earliest is one nanosecond.
  const auto since =
      std::max<std::chrono::nanoseconds>(when.time_since_epoch(), std::chrono::nanoseconds(1));
  const itimerspec at{{0, 0}, TimespecOf(since)};
  ::timerfd_settime(fd, TFD_TIMER_ABSTIME, &at, nullptr);
  return true;
}

void CancelDisplayWake() noexcept {
  const int fd = wakeFd.load();
  if (fd < 0) return;
  const itimerspec off{};
  ::timerfd_settime(fd, 0, &off, nullptr);  // also forgets an expiry not yet read
}

}  // namespace spectro::sdl
