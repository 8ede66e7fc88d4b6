// Requests to end the program in the Win32 binding: the window closed, the
// session ending, and the console's events (Ctrl+C, Ctrl+Break, its window
// closed, logoff, shutdown). They are noted as they come, from the window
// procedure or the console's handler thread, and answered on the main thread
// at the binding's safe points, through the program's QuitHandler. The session
// end does not wait for that: Windows may end the process as soon as the
// window has answered WM_ENDSESSION, so the program's release steps run
// before the answer.
#include <windows.h>

#include <atomic>

#include "console/console.h"
#include "console/win32/win32_internal.h"

namespace spectro {
namespace {

constexpr int kNoRequest = -1;
// How long the console's handler holds a closing console, logoff or shutdown
// back, so that the main flow can run its release steps; the process ends
// with the main flow's exit before that, and Windows ends it after its own
// limit (5 s for a closed console) in any case.
constexpr DWORD kReleaseWaitMs = 10000;

QuitHandler quitHandler = nullptr;
ReleaseHandler releaseHandler = nullptr;
std::atomic<int> pendingCause{kNoRequest};
std::atomic<HANDLE> quitEvent{nullptr};  // manual reset: stays signalled

void Request(QuitCause cause) noexcept {
  int none = kNoRequest;
  pendingCause.compare_exchange_strong(none, static_cast<int>(cause));
  const HANDLE event = quitEvent.load();
  if (event != nullptr) SetEvent(event);
}

// The console's handler thread. For the events after which Windows ends the
// process as soon as the handler returns, it returns only when the main flow
// has had its time.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  Request(QuitCause::Signal);
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Sleep(kReleaseWaitMs);
      return TRUE;
    default:
      return TRUE;  // Ctrl+C, Ctrl+Break: the main flow ends the program
  }
}

}  // namespace

void SetReleaseHandler(ReleaseHandler handler) { releaseHandler = handler; }

void SetQuitHandler(QuitHandler handler) {
  quitHandler = handler;
  if (quitEvent.load() == nullptr) quitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

namespace win32 {

void RequestQuit(QuitCause cause) noexcept { Request(cause); }

void AnswerQuitRequest() {
  const int cause = pendingCause.load();
  if (cause == kNoRequest || quitHandler == nullptr) return;
  quitHandler(static_cast<QuitCause>(cause));
}

HANDLE QuitEvent() noexcept { return quitEvent.load(); }

void EndSession() {
  if (releaseHandler != nullptr) releaseHandler();
  Request(QuitCause::Signal);
}

}  // namespace win32
}  // namespace spectro
