#include "console/window/picture_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "console/window/screenshot_name.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr int kMostTemporaryNames = 100;  // hidden names tried before giving up
constexpr mode_t kPictureMode = 0666;     // less the umask, as any new file
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;

std::atomic<unsigned> temporaryCount{0};

// A file of a name no other program or thread has, open for writing; -1 with
// errno when none can be made.
int CreateTemporary(const fs::path& directory, fs::path& name) {
  for (int attempt = 0; attempt < kMostTemporaryNames; ++attempt) {
    name = directory / (".screen-" + std::to_string(getpid()) + "-" +
                        std::to_string(temporaryCount.fetch_add(1)) + ".part");
    const int fd = open(name.c_str(), kCreateFlags, kPictureMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Gives the written file the name `target` unless a file has it.
PictureNaming GiveName(const fs::path& temporary, const fs::path& target) {
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return PictureNaming::kNamed;
  }
  if (errno == EEXIST) return PictureNaming::kNameTaken;
  if (!Unsupported(errno)) return PictureNaming::kFailed;
  // A file system without that rename (NFS, for one): a second link, which
  // fails as well when the name exists, and the hidden name taken away.
  if (link(temporary.c_str(), target.c_str()) != 0) {
    return errno == EEXIST ? PictureNaming::kNameTaken : PictureNaming::kFailed;
  }
  unlink(temporary.c_str());
  return PictureNaming::kNamed;
}

}  // namespace

std::optional<std::string> SaveNewPicture(const fs::path& directory, std::string_view bytes,
                                          const std::tm& when, std::string& error) {
  fs::path temporary;
  const int fd = CreateTemporary(directory, temporary);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  const bool written = WriteAll(fd, bytes);
  int failure = written ? 0 : errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  std::optional<std::string> name;
  if (failure == 0) {
    name = NameNewPicture(when, [&](const std::string& candidate) {
      const PictureNaming naming = GiveName(temporary, directory / candidate);
      if (naming == PictureNaming::kFailed) failure = errno;
      return naming;
    });
  }
  if (!name) {
    unlink(temporary.c_str());
    error = failure != 0 ? std::strerror(failure)
                         : "every name of that second is taken (" +
                               std::to_string(SCREENSHOTS_PER_SECOND) + " pictures)";
  }
  return name;
}

}  // namespace spectro
