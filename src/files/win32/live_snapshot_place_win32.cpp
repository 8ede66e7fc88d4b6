#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/file_system.h"
#include "files/live_snapshot_place.h"
#include "files/win32/local_app_data.h"
#include "files/win32/win32_errors.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

}  // namespace

const mode_t LIVE_SNAPSHOT_FILE_MODE = 0;

// %LOCALAPPDATA%\spectro; a relative LOCALAPPDATA is ignored.
std::optional<fs::path> LiveSnapshotFolder(std::string& problem) {
  const std::optional<fs::path> base = win32::LocalAppDataFolder();
  if (!base) {
    problem = "LOCALAPPDATA is not set to an absolute path";
    return std::nullopt;
  }
  return *base / L"spectro";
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
