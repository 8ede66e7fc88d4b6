#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "program/recovery_location.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirectoryName = "spectro";
constexpr std::string_view kDevicePrefix = "/dev/";
constexpr mode_t kDirectoryMode = S_IRWXU;           // the operator's own
constexpr mode_t kLockFileMode = S_IRUSR | S_IWUSR;  // the same
constexpr int kLockOpenFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;

}  // namespace

const char* const RECOVERY_LOCATION_MISSING = "neither XDG_STATE_HOME nor HOME is set";

std::optional<fs::path> RecoveryDirectory() {
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
  if (stateHome != nullptr && stateHome[0] == '/') return fs::path(stateHome) / kDirectoryName;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return std::nullopt;
  return fs::path(home) / ".local" / "state" / kDirectoryName;
}

std::string RecoveryPortName(std::string_view device) {
  std::string name = fs::path(device).lexically_normal().string();
  if (name.starts_with(kDevicePrefix)) return name.substr(kDevicePrefix.size());
  if (name.starts_with('/')) return name.substr(1);
  return name;
}

// The mode is given to mkdir, so that a directory is the operator's own from
// the moment it exists (the umask can only take bits away); nothing else ever
// changes a mode, so a directory found in place, or a link to a shared one,
// keeps its own.
int MakeRecoveryDirectories(const fs::path& directory, fs::path& failed) {
  fs::path made = directory.root_path();
  for (const fs::path& part : directory.relative_path()) {
    made /= part;
    if (::mkdir(made.c_str(), kDirectoryMode) == 0) continue;
    int error = errno;
    if (error == EEXIST) {
      struct stat found {};
      if (::stat(made.c_str(), &found) == 0) {
        if (S_ISDIR(found.st_mode)) continue;
        error = ENOTDIR;
      } else {
        error = errno;
      }
    }
    failed = made;
    return error;
  }
  return 0;
}

int TakeRecoveryLock(const fs::path& file, RecoveryLock& lock) {
  ReleaseRecoveryLock(lock);
  const int fd = ::open(file.c_str(), kLockOpenFlags, kLockFileMode);
  if (fd < 0) return errno;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  lock.handle = fd;
  return 0;
}

void ReleaseRecoveryLock(RecoveryLock& lock) {
  if (lock.handle >= 0) ::close(static_cast<int>(lock.handle));
  lock.handle = -1;
}

}  // namespace spectro
