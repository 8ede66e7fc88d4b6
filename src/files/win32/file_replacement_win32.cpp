// The safe replacement on Win32: the new file beside the old one, flushed
// (FlushFileBuffers), closed and moved over it with MoveFileExW, replacing and
// written through, so that the move is on the disk when it returns; there is
// no directory to flush afterwards. The name is replaced as it is: a symbolic
// link is replaced, not followed. The old file's attributes are not carried
// over (a read-only one is refused).
#include <fcntl.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "files/file_calls.h"
#include "files/file_replacement.h"
#include "files/file_system.h"
#include "files/win32/device_names.h"
#include "files/win32/win32_errors.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr int kMostNameAttempts = 100;  // new names tried before giving up

// A name for the new file beside `target`: after the target, with the process
// id and a count. The exclusive create makes sure it is a new file.
fs::path NewFileName(const fs::path& target) {
  static unsigned count = 0;
  const std::string name = "." + PathText(target.filename()) + "." +
                           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++) +
                           ".new";
  const fs::path file = PathFromText(name);
  return target.has_parent_path() ? target.parent_path() / file : file;
}

void CloseNewFile(FileReplacement& file) {
  if (file.fd >= 0) file_calls::CloseFile(file.fd);
  file.fd = -1;
}

// Keeps errno: the reason of the step that failed is the caller's to tell.
void RemoveNewFile(FileReplacement& file) {
  const int error = errno;
  CloseNewFile(file);
  if (!file.temporary.empty()) file_calls::RemoveFile(PathText(file.temporary).c_str());
  file.temporary.clear();
  errno = error;
}

// Whether an existing target may be written: opened for writing (and closed
// again without a change).
bool MayBeWritten(const fs::path& target) {
  const int fd = file_calls::OpenFile(PathText(target).c_str(), O_WRONLY, 0);
  if (fd < 0) return false;
  file_calls::CloseFile(fd);
  return true;
}

}  // namespace

FileReplacement::~FileReplacement() { RemoveNewFile(*this); }

bool BeginReplacement(const fs::path& path, FileReplacement& file) {
  if (path.empty()) {
    errno = EINVAL;
    return false;
  }
  // The message line says only "File write error": the reason goes to stderr.
  if (win32::IsNoPlainFileName(path)) {
    std::fprintf(stderr, "cannot save %s: %s\n", PathText(path).c_str(),
                 win32::WhyNoPlainFile(path).c_str());
    errno = EINVAL;
    return false;
  }
  file.target = path;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
      return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      errno = EACCES;
      return false;
    }
    if (!MayBeWritten(path)) return false;
  } else if (win32::ErrnoFromWin32(GetLastError()) != ENOENT) {
    win32::FailWithLastError();
    return false;
  }

  for (int attempt = 0; attempt < kMostNameAttempts && file.fd < 0; ++attempt) {
    const fs::path name = NewFileName(path);
    file.fd = file_calls::OpenFile(PathText(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
    if (file.fd >= 0) {
      file.temporary = name;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return file.fd >= 0;
}

bool CommitReplacement(FileReplacement& file) {
  if (file.fd < 0 || file.temporary.empty()) {
    errno = EBADF;  // no replacement was begun
    return false;
  }
  if (file_calls::SyncFile(file.fd) != 0) {
    RemoveNewFile(file);
    return false;
  }
  const int closed = file_calls::CloseFile(file.fd);
  file.fd = -1;
  if (closed != 0 || file_calls::RenameFile(PathText(file.temporary).c_str(),
                                            PathText(file.target).c_str()) != 0) {
    RemoveNewFile(file);
    return false;
  }
  file.temporary.clear();
  file.directoryError = 0;
  return true;
}

}  // namespace spectro
