// A Windows program that looks at what Wine shows it, for the runner's test
// (runner_test.sh):
//   runner_probe exit N   ends with code N
//   runner_probe ports    prints "COMn" for each of COM1..COM9 that opens
//   runner_probe hidden   ends with 0 when no host serial device opens
//                         through the Z: drive (Z:\dev\ttyS0 ...)
//   runner_probe echo     sends the 256 byte values on COM2 at 1200 8N1 and
//                         ends with 0 when the same 256 come back
//   runner_probe folders  writes a file into the user's Documents and Desktop
//                         and ends with 0 when both are written
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr DWORD kBaudRate = 1200;
constexpr BYTE kDataBits = 8;
constexpr int kPorts = 9;
constexpr int kByteValues = 256;
constexpr DWORD kReadTimeoutMs = 10000;
constexpr int kFailed = 1;

HANDLE OpenPort(const std::wstring& name) {
  return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

int Ports() {
  for (int n = 1; n <= kPorts; ++n) {
    const HANDLE port = OpenPort(L"\\\\.\\COM" + std::to_wstring(n));
    if (port == INVALID_HANDLE_VALUE) continue;
    std::printf("COM%d\n", n);
    CloseHandle(port);
  }
  return 0;
}

int Hidden() {
  int seen = 0;
  for (const wchar_t* name : {L"Z:\\dev\\ttyS0", L"Z:\\dev\\ttyS1", L"Z:\\dev\\ttyUSB0",
                              L"Z:\\dev\\ttyACM0", L"Z:\\dev\\console"}) {
    const HANDLE device = OpenPort(name);
    if (device == INVALID_HANDLE_VALUE) continue;
    std::printf("%ls opens\n", name);
    CloseHandle(device);
    ++seen;
  }
  return seen == 0 ? 0 : kFailed;
}

int Echo() {
  const HANDLE port = OpenPort(L"\\\\.\\COM2");
  if (port == INVALID_HANDLE_VALUE) return kFailed;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  GetCommState(port, &dcb);
  dcb.BaudRate = kBaudRate;
  dcb.ByteSize = kDataBits;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  COMMTIMEOUTS timeouts{};
  timeouts.ReadTotalTimeoutConstant = kReadTimeoutMs;
  if (!SetCommState(port, &dcb) || !SetCommTimeouts(port, &timeouts)) return kFailed;
  std::array<unsigned char, kByteValues> sent{};
  for (int i = 0; i < kByteValues; ++i)
    sent[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  DWORD done = 0;
  if (!WriteFile(port, sent.data(), kByteValues, &done, nullptr) || done != kByteValues) {
    return kFailed;
  }
  std::array<unsigned char, kByteValues> back{};
  DWORD got = 0;
  while (got < kByteValues) {
    DWORD n = 0;
    if (!ReadFile(port, back.data() + got, kByteValues - got, &n, nullptr) || n == 0) break;
    got += n;
  }
  CloseHandle(port);
  std::printf("%lu bytes back\n", static_cast<unsigned long>(got));
  return got == kByteValues && back == sent ? 0 : kFailed;
}

int Folders() {
  std::array<wchar_t, MAX_PATH> profile{};
  const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile.data(), MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return kFailed;
  for (const wchar_t* folder : {L"\\Documents\\", L"\\Desktop\\"}) {
    const std::wstring path = std::wstring(profile.data()) + folder + L"runner-probe.txt";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kFailed;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, "probe", 5, &written, nullptr);
    CloseHandle(file);
    if (!wrote || written != 5) return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "ports") return Ports();
  if (mode == "hidden") return Hidden();
  if (mode == "echo") return Echo();
  if (mode == "folders") return Folders();
  std::fputs("usage: runner_probe exit N | ports | hidden | echo | folders\n", stderr);
  return 2;
}
