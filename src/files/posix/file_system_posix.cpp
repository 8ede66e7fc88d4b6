#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/file_calls.h"
#include "files/file_system.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDriveLength = 2;  // a letter and a colon
// Non-blocking, so that a FIFO found in place of the file does not wait for a
// writer; the flag is cleared once the file is known to be a regular one.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

OpenResult Classify(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return OpenResult::kDirectory;
  if (!S_ISREG(info.st_mode)) return OpenResult::kNotRegular;
  return OpenResult::kOpened;
}

}  // namespace

std::string PathText(const fs::path& path) { return path.string(); }

fs::path PathFromText(std::string_view text) { return fs::path(text); }

// A drive letter names no drive on Linux: every name starts in the current directory.
std::string_view TakeNameRoot(std::string_view name, fs::path& root) {
  root.clear();
  if (name.size() >= kDriveLength && IsLetter(name[0]) && name[1] == ':') {
    name.remove_prefix(kDriveLength);
  }
  while (!name.empty() && IsSeparator(name.front()))
    name.remove_prefix(1);
  return name;
}

int LookUpName(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? 0 : errno;
}

OpenResult OpenRegularFile(const fs::path& path, OpenedFile& file) {
  file = OpenedFile{};
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return OpenResult::kFailed;
  if (const OpenResult kind = Classify(info); kind != OpenResult::kOpened) return kind;
  const int fd = file_calls::OpenFile(path.c_str(), kReadFlags, 0);
  if (fd < 0) return OpenResult::kFailed;
  OpenResult result = OpenResult::kFailed;
  if (fstat(fd, &info) == 0) result = Classify(info);
  const int flags = result == OpenResult::kOpened ? fcntl(fd, F_GETFL) : -1;
  if (result == OpenResult::kOpened &&
      (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    result = OpenResult::kFailed;
  }
  if (result != OpenResult::kOpened) {
    const int error = errno;
    file_calls::CloseFile(fd);
    errno = error;
    return result;
  }
  file.fd = fd;
  file.size = static_cast<std::uint64_t>(info.st_size);
  file.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  return result;
}

}  // namespace spectro
