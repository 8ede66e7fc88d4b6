// A Windows program that uses the installer as a user would, for the
// installer's test (installer_test.sh), which plays the program's window
// with xdotool meanwhile:
//   install_probe INSTALLER
// runs the installer as a user would up to its second page (the one after
// the welcome), says what that page shows (its title and its Next button)
// and cancels it; installs silently into C:\spectro-test, starts
// spectro_com2.exe through its
// Start-menu entry (says "started"), waits until the test has saved RUN1.SPC
// with F5 and says where it landed, uninstalls silently while the program
// still runs, and says whether the program ended and what is left in the
// folder. One line a step:
//   second page: TITLE, BUTTON | installed N | started | saved in documents|public documents|the
//   installation folder|nowhere | uninstalled N | program ended N|program
//   still runs | left NAME...
// Exit code 0 once every step was done, 1 when one could not be, 2 on a wrong
// command line.
//
// It runs only under scripts/wine-run.sh, which starts Wine (its wineserver
// first) inside a mount namespace of its own (unshare -m) whose /dev holds no
// ttyS*, ttyUSB* or ttyACM*: Wine links a COM port to each such host device it
// finds, and /dev/ttyS0 may be the machine's console. What it starts (the
// installer, the uninstaller, spectro_com2.exe from its Start-menu entry) are
// processes of that same Wine, in that same namespace.
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr DWORD kPatienceMs = 60000;
constexpr DWORD kLookIntervalMs = 50;
constexpr const wchar_t* kFolder = L"C:\\spectro-test";
constexpr const wchar_t* kEntry = L"spectro\\spectro (COM2).lnk";
constexpr const wchar_t* kSaved = L"RUN1.SPC";
// The installer's dialog, its Next button and its page title (NSIS's ids).
constexpr const wchar_t* kDialogClass = L"#32770";
constexpr int kNextButton = IDOK;
constexpr int kPageTitle = 1037;
constexpr int kTextLength = 256;
// The class of the programs' window (src/console/win32/win32_window.cpp).
constexpr const wchar_t* kWindowClass = L"spectro_window";

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::string ControlText(HWND dialog, int id) {
  std::array<wchar_t, kTextLength> text{};
  GetDlgItemTextW(dialog, id, text.data(), kTextLength);
  return Narrow(text.data());
}

struct DialogSearch {
  DWORD process;
  HWND dialog;
};

BOOL CALLBACK TakeDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<DialogSearch*>(parameter);
  std::array<wchar_t, kTextLength> name{};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  GetClassNameW(window, name.data(), kTextLength);
  if (owner != search->process || std::wstring(name.data()) != kDialogClass) return TRUE;
  search->dialog = window;
  return FALSE;
}

// The installer's second page, as a user who clicks Next on the welcome sees
// it; the installer is cancelled then.
void SecondPage(const std::wstring& installer) {
  std::wstring commandLine = L"\"" + installer + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    Say("second page: the installer does not start");
    return;
  }
  DialogSearch search{started.dwProcessId, nullptr};
  std::string title;
  for (DWORD waited = 0; waited < kPatienceMs && title.empty(); waited += kLookIntervalMs) {
    Sleep(kLookIntervalMs);
    if (search.dialog == nullptr) {
      EnumWindows(TakeDialog, reinterpret_cast<LPARAM>(&search));
      if (search.dialog != nullptr) SendMessageW(search.dialog, WM_COMMAND, kNextButton, 0);
    } else {
      title = ControlText(search.dialog, kPageTitle);
    }
  }
  Say("second page: " + title + ", " + ControlText(search.dialog, kNextButton));
  TerminateProcess(started.hProcess, kFailed);
  WaitForSingleObject(started.hProcess, kPatienceMs);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

// Runs `commandLine` and waits for its end; its exit code.
std::optional<DWORD> RunAndWait(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return std::nullopt;
  }
  CloseHandle(started.hThread);
  DWORD code = kFailed;
  if (WaitForSingleObject(started.hProcess, kPatienceMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(started.hProcess, &code);
  }
  CloseHandle(started.hProcess);
  return code;
}

std::optional<fs::path> KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::optional<fs::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = fs::path(path);
  CoTaskMemFree(path);
  return folder;
}

// The program's Start-menu entry, for all users or for this one.
std::optional<fs::path> StartMenuEntry() {
  for (REFKNOWNFOLDERID id : {FOLDERID_CommonPrograms, FOLDERID_Programs}) {
    const std::optional<fs::path> programs = KnownFolder(id);
    std::error_code error;
    if (programs && fs::exists(*programs / kEntry, error)) return *programs / kEntry;
  }
  return std::nullopt;
}

// Where RUN1.SPC is, once it is somewhere.
std::string WhereSaved() {
  std::vector<std::pair<std::string, std::optional<fs::path>>> places = {
      {"documents", KnownFolder(FOLDERID_Documents)},
      {"public documents", KnownFolder(FOLDERID_PublicDocuments)},
      {"the installation folder", fs::path(kFolder)}};
  for (DWORD waited = 0; waited < kPatienceMs; waited += kLookIntervalMs) {
    for (const auto& [name, folder] : places) {
      std::error_code error;
      if (folder && fs::exists(*folder / kSaved, error)) return name;
    }
    Sleep(kLookIntervalMs);
  }
  return "nowhere";
}

// The process of the program's window, once it is there; null after a minute.
HANDLE ProgramOfWindow() {
  for (DWORD waited = 0; waited < kPatienceMs; waited += kLookIntervalMs) {
    const HWND window = FindWindowW(kWindowClass, nullptr);
    DWORD process = 0;
    if (window != nullptr && GetWindowThreadProcessId(window, &process) != 0) {
      return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                         process);
    }
    Sleep(kLookIntervalMs);
  }
  return nullptr;
}

int Probe(const std::wstring& installer) {
  SecondPage(installer);
  const std::optional<DWORD> installed =
      RunAndWait(L"\"" + installer + L"\" /S /D=" + std::wstring(kFolder));
  if (!installed) return kFailed;
  Say("installed " + std::to_string(*installed));
  const std::optional<fs::path> entry = StartMenuEntry();
  if (!entry) {
    Say("no Start-menu entry");
    return kFailed;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  start.lpVerb = L"open";
  start.lpFile = entry->c_str();
  start.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&start)) {
    Say("cannot start the entry: error " + std::to_string(GetLastError()));
    return kFailed;
  }
  // The shell starts the entry's program in a process of its own choosing:
  // the program is found by its window.
  const HANDLE program = ProgramOfWindow();
  if (program == nullptr) {
    Say("no window");
    return kFailed;
  }
  Say("started");
  Say("saved in " + WhereSaved());

  const std::wstring folder(kFolder);
  const std::optional<DWORD> uninstalled =
      RunAndWait(L"\"" + folder + L"\\Uninstall.exe\" /S _?=" + folder);
  if (!uninstalled) return kFailed;
  Say("uninstalled " + std::to_string(*uninstalled));
  if (WaitForSingleObject(program, 0) == WAIT_OBJECT_0) {
    DWORD code = kFailed;
    GetExitCodeProcess(program, &code);
    Say("program ended " + std::to_string(code));
  } else {
    Say("program still runs");
    TerminateProcess(program, kFailed);
  }
  CloseHandle(program);
  std::error_code error;
  for (const auto& left : fs::directory_iterator(folder, error))
    Say("left " + Narrow(left.path().filename().native()));
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return kUsage;
  const std::string installer = argv[1];  // a path of the build: ASCII
  return Probe(std::wstring(installer.begin(), installer.end()));
}
