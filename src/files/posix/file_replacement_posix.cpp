#include "files/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "files/file_calls.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr int kMostLinksFollowed = 40;  // as the kernel follows at most
constexpr int kMostNameAttempts = 100;  // new names tried before giving up
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr mode_t kKeptModeBits = S_ISUID | S_ISGID | S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;

// The file that a write to `path` reaches: `path` itself, or the end of its
// chain of symbolic links (which need not exist yet).
std::optional<fs::path> FollowLinks(fs::path path) {
  for (int links = 0; links <= kMostLinksFollowed; ++links) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    const fs::path link = fs::read_symlink(path, error);
    if (error) {
      errno = error.value();
      return std::nullopt;
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  errno = ELOOP;  // a loop of links
  return std::nullopt;
}

fs::path DirectoryOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// A name for the new file beside `target`: hidden, after the target, with the
// process id and a count. The exclusive create makes sure it is a new file.
fs::path NewFileName(const fs::path& target) {
  static unsigned count = 0;
  const std::string name = "." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
                           std::to_string(count++) + ".new";
  return target.has_parent_path() ? target.parent_path() / name : fs::path(name);
}

void CloseNewFile(FileReplacement& file) {
  if (file.fd >= 0) file_calls::CloseFile(file.fd);
  file.fd = -1;
}

// Keeps errno: the reason of the step that failed is the caller's to tell.
void RemoveNewFile(FileReplacement& file) {
  const int error = errno;
  CloseNewFile(file);
  if (!file.temporary.empty()) file_calls::RemoveFile(file.temporary.c_str());
  file.temporary.clear();
  errno = error;
}

// Whether an existing target may be written: opened for writing (and closed
// again without a change), with the process's own rights.
bool MayBeWritten(const fs::path& target) {
  const int fd = file_calls::OpenFile(target.c_str(), O_WRONLY | O_NONBLOCK | kOpenFlags, 0);
  if (fd < 0) return false;
  file_calls::CloseFile(fd);
  return true;
}

// 0, or the errno of the step that failed.
int SyncDirectory(const fs::path& directory) {
  const int fd = file_calls::OpenFile(directory.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags, 0);
  if (fd < 0) return errno;
  const int synced = file_calls::SyncFile(fd) == 0 ? 0 : errno;
  const int closed = file_calls::CloseFile(fd) == 0 ? 0 : errno;
  return synced != 0 ? synced : closed;
}

}  // namespace

FileReplacement::~FileReplacement() { RemoveNewFile(*this); }

bool BeginReplacement(const fs::path& path, FileReplacement& file) {
  const std::optional<fs::path> target = FollowLinks(path);
  if (!target) return false;
  file.target = *target;

  mode_t mode = kNewFileMode;
  bool keepMode = false;
  struct stat old {};
  if (stat(target->c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (!MayBeWritten(*target)) return false;
    mode = old.st_mode & kKeptModeBits;
    keepMode = true;
  } else if (errno != ENOENT) {
    return false;
  }

  for (int attempt = 0; attempt < kMostNameAttempts && file.fd < 0; ++attempt) {
    const fs::path name = NewFileName(*target);
    file.fd = file_calls::OpenFile(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, mode);
    if (file.fd >= 0) {
      file.temporary = name;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  if (file.fd < 0) return false;
  // The umask applies to a created file; the old file's bits are kept whole.
  if (keepMode && file_calls::ChangeMode(file.fd, mode) != 0) {
    RemoveNewFile(file);
    return false;
  }
  return true;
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
  if (closed != 0 || file_calls::RenameFile(file.temporary.c_str(), file.target.c_str()) != 0) {
    RemoveNewFile(file);
    return false;
  }
  file.temporary.clear();
  // The new content is in place; flushing the directory makes the rename last.
  file.directoryError = SyncDirectory(DirectoryOf(file.target));
  return true;
}

}  // namespace spectro
