#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "files/win32/local_app_data.h"
#include "files/win32/win32_errors.h"
#include "program/recovery_location.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::string_view kDevicePrefixSlashes = "//./";

char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

const char* const RECOVERY_LOCATION_MISSING = "LOCALAPPDATA is not set";

// %LOCALAPPDATA%\spectro; a relative LOCALAPPDATA is ignored.
std::optional<fs::path> RecoveryDirectory() {
  const std::optional<fs::path> base = win32::LocalAppDataFolder();
  if (!base) return std::nullopt;
  return *base / L"spectro";
}

std::string RecoveryPortName(std::string_view device) {
  if (device.starts_with(kDevicePrefix) || device.starts_with(kDevicePrefixSlashes)) {
    device.remove_prefix(kDevicePrefix.size());
  }
  std::string name;
  for (const char c : device)
    name += Capital(c);
  return name;
}

// The directory below the user's own LOCALAPPDATA is the user's already: no
// rights are set.
int MakeRecoveryDirectories(const fs::path& directory, fs::path& failed) {
  fs::path made = directory.root_path();
  for (const fs::path& part : directory.relative_path()) {
    made /= part;
    std::error_code error;
    if (fs::create_directory(made, error) || (!error && fs::is_directory(made, error))) continue;
    failed = made;
    if (!error) return ENOTDIR;  // something else has the name
    return error.category() == std::generic_category()
               ? error.value()
               : win32::ErrnoFromWin32(static_cast<unsigned long>(error.value()));
  }
  return 0;
}

// The lock file is opened for nobody else and goes with its handle, so none is
// left behind: a second open fails with a sharing violation while it is held.
int TakeRecoveryLock(const fs::path& file, RecoveryLock& lock) {
  ReleaseRecoveryLock(lock);
  const HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION ? EWOULDBLOCK : win32::ErrnoFromWin32(error);
  }
  lock.handle = reinterpret_cast<std::intptr_t>(handle);
  return 0;
}

void ReleaseRecoveryLock(RecoveryLock& lock) {
  if (lock.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(lock.handle));
  lock.handle = -1;
}

}  // namespace spectro
