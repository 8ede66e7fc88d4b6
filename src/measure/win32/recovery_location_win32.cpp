#include <windows.h>

#include <optional>
#include <string>

#include "measure/recovery_file.h"
#include "measure/recovery_location.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kVariable = L"LOCALAPPDATA";

}  // namespace

const char* const RECOVERY_LOCATION_MISSING = "LOCALAPPDATA is not set";

// %LOCALAPPDATA%\spectro\last.SPC; a relative LOCALAPPDATA is ignored.
std::optional<fs::path> RecoveryFilePath() {
  const DWORD size = GetEnvironmentVariableW(kVariable, nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(kVariable, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  const fs::path base(value);
  if (!base.is_absolute()) return std::nullopt;
  return base / L"spectro" / L"last.SPC";
}

// The directory below the user's own LOCALAPPDATA is the user's already.
void KeepDirectoryPrivate(const fs::path& /*directory*/) {}

}  // namespace spectro
