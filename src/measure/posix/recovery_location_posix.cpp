#include <sys/stat.h>

#include <cstdlib>

#include "measure/recovery_file.h"
#include "measure/recovery_location.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirectoryName = "spectro";
constexpr const char* kFileName = "last.SPC";
constexpr mode_t kDirectoryMode = S_IRWXU;  // the operator's own

}  // namespace

const char* const RECOVERY_LOCATION_MISSING = "neither XDG_STATE_HOME nor HOME is set";

std::optional<fs::path> RecoveryFilePath() {
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
  if (stateHome != nullptr && stateHome[0] == '/') {
    return fs::path(stateHome) / kDirectoryName / kFileName;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return std::nullopt;
  return fs::path(home) / ".local" / "state" / kDirectoryName / kFileName;
}

// A directory made just now has the umask's bits.
void KeepDirectoryPrivate(const fs::path& directory) { ::chmod(directory.c_str(), kDirectoryMode); }

}  // namespace spectro
