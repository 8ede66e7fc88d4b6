#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cwctype>
#include <optional>
#include <string>

#include "console/win32/system_text.h"
#include "files/file_calls.h"
#include "files/file_system.h"
#include "files/win32/device_names.h"
#include "files/win32/win32_errors.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDriveLength = 2;  // a letter and a colon
// FILETIME counts 100 ns from 1601-01-01; the Unix epoch is that many later.
constexpr std::uint64_t kTicksPerSecond = 10000000;
constexpr std::uint64_t kEpochDifferenceSeconds = 11644473600;
constexpr unsigned kDwordBits = 32;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::uint64_t Combine(DWORD high, DWORD low) {
  return static_cast<std::uint64_t>(high) << kDwordBits | low;
}

std::int64_t UnixSeconds(const FILETIME& time) {
  const std::uint64_t seconds = Combine(time.dwHighDateTime, time.dwLowDateTime) / kTicksPerSecond;
  return static_cast<std::int64_t>(seconds) - static_cast<std::int64_t>(kEpochDifferenceSeconds);
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text)
    c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return text;
}

}  // namespace

bool win32::IsDeviceName(const fs::path& path) {
  std::wstring stem = Upper(path.filename().native());
  stem = stem.substr(0, stem.find(L'.'));
  while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':'))
    stem.pop_back();
  static constexpr std::array<const wchar_t*, 4> kPlain = {L"CON", L"PRN", L"AUX", L"NUL"};
  for (const wchar_t* name : kPlain) {
    if (stem == name) return true;
  }
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

bool win32::NamesAStream(const fs::path& path) {
  return path.relative_path().native().find(L':') != std::wstring::npos;
}

bool win32::IsNoPlainFileName(const fs::path& path) {
  return IsDeviceName(path) || NamesAStream(path);
}

std::string win32::WhyNoPlainFile(const fs::path& path) {
  if (IsDeviceName(path)) {
    const std::string name = PathText(path.filename());
    return name.substr(0, name.find('.')) + " is the name of a device on Windows, in every folder";
  }
  if (NamesAStream(path)) return "a colon after the drive names a stream of another file";
  return {};
}

std::string PathText(const fs::path& path) { return win32::Utf8FromWide(path.native()); }

fs::path PathFromText(std::string_view text) {
  if (text.empty()) return {};
  const std::optional<std::wstring> exact = win32::WideFromUtf8(text);
  if (exact) return fs::path(*exact);
  // Bad bytes become U+FFFD: such a name can be looked for, never found.
  const int length = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring replaced(static_cast<std::size_t>(wide > 0 ? wide : 0), L'\0');
  if (wide > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, replaced.data(), wide);
  return fs::path(replaced);
}

// A drive letter names that drive: "A:" its current directory, "A:\" its top.
std::string_view TakeNameRoot(std::string_view name, fs::path& root) {
  root.clear();
  if (name.size() >= kDriveLength && IsLetter(name[0]) && name[1] == ':') {
    std::wstring drive{static_cast<wchar_t>(name[0]), L':'};
    name.remove_prefix(kDriveLength);
    if (!name.empty() && IsSeparator(name.front())) drive += L'\\';
    root = fs::path(drive);
  }
  while (!name.empty() && IsSeparator(name.front()))
    name.remove_prefix(1);
  return name;
}

int LookUpName(const fs::path& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
  return win32::ErrnoFromWin32(GetLastError());
}

OpenResult OpenRegularFile(const fs::path& path, OpenedFile& file) {
  file = OpenedFile{};
  if (win32::IsNoPlainFileName(path)) return OpenResult::kNotRegular;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    win32::FailWithLastError();
    return OpenResult::kFailed;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OpenResult::kDirectory;
  const int fd = file_calls::OpenFile(PathText(path).c_str(), O_RDONLY, 0);
  if (fd < 0) return OpenResult::kFailed;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  BY_HANDLE_FILE_INFORMATION info{};
  OpenResult result = OpenResult::kOpened;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    result = OpenResult::kNotRegular;
  } else if (!GetFileInformationByHandle(handle, &info)) {
    win32::FailWithLastError();
    result = OpenResult::kFailed;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result = OpenResult::kDirectory;
  }
  if (result != OpenResult::kOpened) {
    const int error = errno;
    file_calls::CloseFile(fd);
    errno = error;
    return result;
  }
  file.fd = fd;
  file.size = Combine(info.nFileSizeHigh, info.nFileSizeLow);
  file.modifiedSeconds = UnixSeconds(info.ftLastWriteTime);
  return result;
}

}  // namespace spectro
