#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "measure/file_system.h"
#include "measure/live_snapshot_place.h"
#include "measure/win32/win32_errors.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kVariable = L"LOCALAPPDATA";

}  // namespace

const mode_t LIVE_SNAPSHOT_FILE_MODE = 0;

// %LOCALAPPDATA%\spectro; a relative LOCALAPPDATA is ignored.
std::optional<fs::path> LiveSnapshotFolder(std::string& problem) {
  problem = "LOCALAPPDATA is not set";
  const DWORD size = GetEnvironmentVariableW(kVariable, nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(kVariable, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  const fs::path base(value);
  if (!base.is_absolute()) {
    problem = "LOCALAPPDATA is no absolute path";
    return std::nullopt;
  }
  problem.clear();
  return base / L"spectro";
}

// A folder below the user's own LOCALAPPDATA is the user's already.
bool MakeLiveSnapshotFolder(const fs::path& folder, std::string& problem) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return true;
  const int reason = error == ERROR_ALREADY_EXISTS ? ENOTDIR : win32::ErrnoFromWin32(error);
  problem = PathText(folder) + ": " + std::strerror(reason);
  return false;
}

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

}  // namespace spectro
