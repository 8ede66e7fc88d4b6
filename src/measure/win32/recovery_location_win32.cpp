#include <optional>

#include "measure/recovery_file.h"
#include "measure/recovery_location.h"
#include "measure/win32/local_app_data.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

}  // namespace

const char* const RECOVERY_LOCATION_MISSING = "LOCALAPPDATA is not set";

// %LOCALAPPDATA%\spectro\last.SPC; a relative LOCALAPPDATA is ignored.
std::optional<fs::path> RecoveryFilePath() {
  const std::optional<fs::path> base = win32::LocalAppDataFolder();
  if (!base) return std::nullopt;
  return *base / L"spectro" / L"last.SPC";
}

// The directory below the user's own LOCALAPPDATA is the user's already.
void KeepDirectoryPrivate(const fs::path& /*directory*/) {}

}  // namespace spectro
