// Requests to end the program in the SDL binding: the quit signals, the window
// closed, the display lost. They are noted as they come (a signal handler
// only sets a flag and writes an eventfd) and answered on the main thread at
// the binding's safe points, through the program's QuitHandler.
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>

#include "console/console.h"
#include "console/sdl/sdl_internal.h"

namespace spectro {
namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr int kNoRequest = -1;

QuitHandler quitHandler = nullptr;
// The cause of the first request, kNoRequest while there is none. Lock-free,
// so a signal handler may store it.
std::atomic<int> pendingCause{kNoRequest};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> displayGone{false};
int wakeFd = -1;  // readable once a request is pending

void Request(QuitCause cause) noexcept {
  if (cause == QuitCause::DisplayLost) displayGone = true;
  int none = kNoRequest;
  pendingCause.compare_exchange_strong(none, static_cast<int>(cause));
  if (wakeFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
  }
}

void OnQuitSignal(int /*signal*/) { Request(QuitCause::Signal); }

}  // namespace

void SetQuitHandler(QuitHandler handler) {
  quitHandler = handler;
  if (wakeFd < 0) wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Calls that wait are restarted; every wait of the binding has a time-out or
  // watches the wake descriptor.
  action.sa_flags = SA_RESTART;
  for (const int signal : kQuitSignals)
    sigaction(signal, &action, nullptr);
}

// Every end on Linux comes as a signal or the display lost, and waits for the
// main flow: the QuitHandler's release steps are enough.
void SetReleaseHandler(ReleaseHandler /*handler*/) {}

namespace sdl {

void RequestQuit(QuitCause cause) noexcept { Request(cause); }

bool QuitRequested() noexcept { return pendingCause.load() != kNoRequest; }

bool DisplayLost() noexcept { return displayGone.load(); }

void AnswerQuitRequest() {
  const int cause = pendingCause.load();
  if (cause == kNoRequest || quitHandler == nullptr) return;
  quitHandler(static_cast<QuitCause>(cause));
}

int QuitWakeFd() noexcept { return wakeFd; }

}  // namespace sdl
}  // namespace spectro
