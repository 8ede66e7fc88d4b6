// The file calls on Win32: handles of CreateFileW behind descriptors of the C
// runtime (_open_osfhandle), so that the table keeps the POSIX shape.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "console/win32/system_text.h"
#include "files/file_calls.h"
#include "files/win32/win32_errors.h"

namespace spectro {
namespace {

constexpr int kAccessModes = O_RDONLY | O_WRONLY | O_RDWR;
constexpr DWORD kLargestTransfer = 1U << 30;  // one ReadFile or WriteFile at most
// Others may read, write, rename and remove the file while it is open: as on
// Linux, an open file never stops a rename over it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD Access(int flags) {
  switch (flags & kAccessModes) {
    case O_WRONLY:
      return GENERIC_WRITE;
    case O_RDWR:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

DWORD Disposition(int flags) {
  const bool create = (flags & O_CREAT) != 0;
  const bool truncate = (flags & O_TRUNC) != 0;
  if (create && (flags & O_EXCL) != 0) return CREATE_NEW;
  if (create) return truncate ? CREATE_ALWAYS : OPEN_ALWAYS;
  return truncate ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

int Win32Open(const char* path, int flags, mode_t /*mode*/) {
  const std::optional<std::wstring> wide = win32::WideFromUtf8(path);
  if (!wide) {
    errno = EILSEQ;
    return -1;
  }
  const HANDLE handle = CreateFileW(wide->c_str(), Access(flags), kShareAll, nullptr,
                                    Disposition(flags), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::FailWithLastError();
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

ssize_t Win32Read(int fd, void* buffer, std::size_t size) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD got = 0;
  const DWORD want = size < kLargestTransfer ? static_cast<DWORD>(size) : kLargestTransfer;
  if (!::ReadFile(handle, buffer, want, &got, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return win32::FailWithLastError();
  }
  return static_cast<ssize_t>(got);
}

ssize_t Win32Write(int fd, const void* buffer, std::size_t size) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD done = 0;
  const DWORD want = size < kLargestTransfer ? static_cast<DWORD>(size) : kLargestTransfer;
  if (!::WriteFile(handle, buffer, want, &done, nullptr)) return win32::FailWithLastError();
  return static_cast<ssize_t>(done);
}

int Win32Sync(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return FlushFileBuffers(handle) ? 0 : win32::FailWithLastError();
}

// Windows keeps no POSIX mode: the new file is created writable, and a
// read-only file is refused before it would be replaced.
int Win32ChangeMode(int /*fd*/, mode_t /*mode*/) { return 0; }

int Win32Close(int fd) { return _close(fd); }

// Replaces an existing file, and returns only when the move is on the disk.
int Win32Rename(const char* from, const char* to) {
  const std::optional<std::wstring> wideFrom = win32::WideFromUtf8(from);
  const std::optional<std::wstring> wideTo = win32::WideFromUtf8(to);
  if (!wideFrom || !wideTo) {
    errno = EILSEQ;
    return -1;
  }
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  return MoveFileExW(wideFrom->c_str(), wideTo->c_str(), flags) ? 0 : win32::FailWithLastError();
}

int Win32Remove(const char* path) {
  const std::optional<std::wstring> wide = win32::WideFromUtf8(path);
  if (!wide) {
    errno = EILSEQ;
    return -1;
  }
  return DeleteFileW(wide->c_str()) ? 0 : win32::FailWithLastError();
}

constexpr FileCalls kWin32Calls = {Win32Open,       Win32Read,  Win32Write,  Win32Sync,
                                   Win32ChangeMode, Win32Close, Win32Rename, Win32Remove};

const FileCalls* current = &kWin32Calls;

}  // namespace

const FileCalls& SystemFileCalls() { return kWin32Calls; }

void InstallFileCalls(const FileCalls& calls) { current = &calls; }

const FileCalls& CurrentFileCalls() { return *current; }

}  // namespace spectro
