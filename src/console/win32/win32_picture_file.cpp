#include "console/window/picture_file.h"

#include <windows.h>

#include <atomic>

#include "console/win32/system_text.h"
#include "console/window/screenshot_name.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr int kMostTemporaryNames = 100;  // names tried before giving up
constexpr DWORD kLargestWrite = 1u << 30;

std::atomic<unsigned> temporaryCount{0};

// A file of a name no other program or thread has, open for writing;
// INVALID_HANDLE_VALUE, with the last error set, when none can be made.
HANDLE CreateTemporary(const fs::path& folder, fs::path& name) {
  for (int attempt = 0; attempt < kMostTemporaryNames; ++attempt) {
    name = folder / (L".screen-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(temporaryCount.fetch_add(1)) + L".part");
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD size =
        bytes.size() < kLargestWrite ? static_cast<DWORD>(bytes.size()) : kLargestWrite;
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), size, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool NameExists(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

}  // namespace

std::optional<std::string> SaveNewPicture(const fs::path& folder, std::string_view bytes,
                                          const std::tm& when, std::string& error) {
  fs::path temporary;
  const HANDLE file = CreateTemporary(folder, temporary);
  if (file == INVALID_HANDLE_VALUE) {
    error = win32::SystemErrorText(GetLastError());
    return std::nullopt;
  }
  DWORD failure = WriteAll(file, bytes) ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(file) && failure == ERROR_SUCCESS) failure = GetLastError();
  std::optional<std::string> name;
  if (failure == ERROR_SUCCESS) {
    name = NameNewPicture(when, [&](const std::string& candidate) {
      const fs::path target = folder / fs::path(std::wstring(candidate.begin(), candidate.end()));
      if (MoveFileExW(temporary.c_str(), target.c_str(), 0)) return PictureNaming::kNamed;
      const DWORD moveError = GetLastError();
      if (NameExists(moveError)) return PictureNaming::kNameTaken;
      failure = moveError;
      return PictureNaming::kFailed;
    });
  }
  if (!name) {
    DeleteFileW(temporary.c_str());
    error = failure != ERROR_SUCCESS ? win32::SystemErrorText(failure)
                                     : "every name of that second is taken (" +
                                           std::to_string(SCREENSHOTS_PER_SECOND) + " pictures)";
  }
  return name;
}

}  // namespace spectro
