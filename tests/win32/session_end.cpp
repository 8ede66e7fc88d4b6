// A Windows program that ends the session of spectro_com2.exe as Windows does,
// for the session-end test (wine_session_test.cpp, on Linux). It starts
// spectro_com2.exe from its own folder, in its own current folder, and once a
// file named "end-session" appears there:
//   1. asks the program's window whether the session may end
//      (WM_QUERYENDSESSION) and then cancels that end (WM_ENDSESSION, FALSE),
//      after which the program must go on untouched;
//   2. ends the session (WM_QUERYENDSESSION, then WM_ENDSESSION with TRUE)
//      and, with "ends", ends the process as soon as the window has answered,
//      as Windows may; with "lives-on" it waits for the program's own end;
//   3. copies the program's recovery file (the project's RecoveryFilePath)
//      into the current folder as recovered.SPC.
// What it saw goes to session-end.txt in the current folder, one line a step:
// "query N", "cancelled: running|ended", "cancelled: recovery file|none",
// "ended" or "exit N", "recovered" or "no recovery file". Exit code 0 once
// every step was done, 1 when one could not be, 2 on a wrong command line.
// Wine runs only through scripts/wine-run.sh, which starts it with unshare in a
// mount namespace whose /dev hides the host's serial devices.
#include <windows.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "program/recovery_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr DWORD kPatienceMs = 60000;
constexpr DWORD kLookIntervalMs = 10;
constexpr UINT kAnswerTimeoutMs = 10000;
constexpr const wchar_t* kTrigger = L"end-session";
constexpr const char* kReport = "session-end.txt";
constexpr const wchar_t* kRecovered = L"recovered.SPC";

std::ofstream report;

void Say(const std::string& line) {
  report << line << '\n';
  report.flush();
}

fs::path ProgramBeside() {
  std::array<wchar_t, MAX_PATH> path{};
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return fs::path(std::wstring(path.data(), length)).parent_path() / L"spectro_com2.exe";
}

struct Search {
  DWORD process;
  HWND window;
};

BOOL CALLBACK TakeIfOurs(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process || !IsWindowVisible(window)) return TRUE;
  search->window = window;
  return FALSE;
}

// Polls `condition` every few milliseconds, for a minute at most.
template <typename Condition>
bool WaitFor(Condition condition) {
  for (DWORD waited = 0; waited < kPatienceMs; waited += kLookIntervalMs) {
    if (condition()) return true;
    Sleep(kLookIntervalMs);
  }
  return condition();
}

std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam) {
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(window, message, wParam, ENDSESSION_LOGOFF, SMTO_NORMAL, kAnswerTimeoutMs,
                          &answer) == 0) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(answer);
}

bool Running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

bool RecoveryFileThere() {
  const std::optional<fs::path> path = spectro::RecoveryFilePath();
  std::error_code error;
  return path && fs::exists(*path, error);
}

int EndSession(HANDLE process, DWORD processId, bool ends) {
  Search search{processId, nullptr};
  if (!WaitFor([&] {
        EnumWindows(TakeIfOurs, reinterpret_cast<LPARAM>(&search));
        return search.window != nullptr;
      })) {
    Say("no window");
    return kFailed;
  }
  if (!WaitFor([] { return GetFileAttributesW(kTrigger) != INVALID_FILE_ATTRIBUTES; })) {
    Say("no trigger");
    return kFailed;
  }

  const std::optional<LRESULT> asked = Send(search.window, WM_QUERYENDSESSION, 0);
  if (!asked || !Send(search.window, WM_ENDSESSION, FALSE)) return kFailed;
  Say("query " + std::to_string(*asked));
  Say(std::string("cancelled: ") + (Running(process) ? "running" : "ended"));
  Say(std::string("cancelled: ") + (RecoveryFileThere() ? "recovery file" : "none"));

  if (!Send(search.window, WM_QUERYENDSESSION, 0)) return kFailed;
  const bool answered = Send(search.window, WM_ENDSESSION, TRUE).has_value();
  if (ends) TerminateProcess(process, 0);  // Windows may end it now
  if (!answered || WaitForSingleObject(process, kPatienceMs) != WAIT_OBJECT_0) return kFailed;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  Say(ends ? std::string("ended") : "exit " + std::to_string(code));

  const std::optional<fs::path> recovery = spectro::RecoveryFilePath();
  const bool copied = recovery && CopyFileW(recovery->c_str(), kRecovered, FALSE) != 0;
  Say(copied ? "recovered" : "no recovery file");
  return copied ? kDone : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "ends" && mode != "lives-on") return kUsage;
  report.open(kReport, std::ios::binary);  // LF, as the test reads it
  const fs::path program = ProgramBeside();
  std::wstring commandLine = L"\"" + program.native() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    Say("cannot start spectro_com2.exe");
    return kFailed;
  }
  CloseHandle(started.hThread);
  const int result = EndSession(started.hProcess, started.dwProcessId, mode == "ends");
  if (result != kDone) TerminateProcess(started.hProcess, kFailed);
  CloseHandle(started.hProcess);
  return result;
}
