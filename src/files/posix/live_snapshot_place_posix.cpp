#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/live_snapshot_place.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVariable = "XDG_RUNTIME_DIR";
constexpr const char* kFolderName = "spectro";
constexpr mode_t kFolderMode = S_IRWXU;  // the user's own

}  // namespace

const mode_t LIVE_SNAPSHOT_FILE_MODE = S_IRUSR | S_IWUSR;

// $XDG_RUNTIME_DIR/spectro; a relative XDG_RUNTIME_DIR is to be ignored, as
// the base directory rules say.
std::optional<fs::path> LiveSnapshotFolder(std::string& problem) {
  const char* runtime = std::getenv(kVariable);
  if (runtime == nullptr || runtime[0] == '\0') {
    problem = "XDG_RUNTIME_DIR is not set";
    return std::nullopt;
  }
  if (runtime[0] != '/') {
    problem = "XDG_RUNTIME_DIR is no absolute path";
    return std::nullopt;
  }
  return fs::path(runtime) / kFolderName;
}

// mkdir with the mode, so that the folder is never open to others, not
// even for a moment; an existing folder keeps its own mode.
bool MakeLiveSnapshotFolder(const fs::path& folder, std::string& problem) {
  if (::mkdir(folder.c_str(), kFolderMode) == 0) return true;
  const int error = errno;
  struct stat info {};
  if (error == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  problem = folder.string() + ": " + std::strerror(error == EEXIST ? ENOTDIR : error);
  return false;
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(::getpid()); }

}  // namespace spectro
