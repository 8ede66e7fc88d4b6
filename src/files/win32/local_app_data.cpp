#include "files/win32/local_app_data.h"

#include <windows.h>

#include <string>

namespace spectro::win32 {

std::optional<std::filesystem::path> LocalAppDataFolder() {
  constexpr const wchar_t* kVariable = L"LOCALAPPDATA";
  const DWORD size = GetEnvironmentVariableW(kVariable, nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(kVariable, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  const std::filesystem::path base(value);
  if (!base.is_absolute()) return std::nullopt;
  return base;
}

}  // namespace spectro::win32
