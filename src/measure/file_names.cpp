#include "measure/file_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDriveLength = 2;  // a letter and a colon

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view WithoutDrive(std::string_view name) {
  if (name.size() >= kDriveLength && IsLetter(name[0]) && name[1] == ':') {
    name.remove_prefix(kDriveLength);
  }
  return name;
}

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// 0 when an entry of that name exists (whatever it is), else the errno of the lookup.
int LookUp(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? 0 : errno;
}

// The one entry of `directory` named `part` but for letter case.
std::optional<fs::path> FindIgnoringCase(const fs::path& directory, std::string_view part) {
  std::error_code error;
  fs::directory_iterator entries(directory.empty() ? fs::path(".") : directory, error);
  if (error) return std::nullopt;
  std::optional<fs::path> found;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string entryName = entries->path().filename().string();
    if (!SameIgnoringCase(entryName, part)) continue;
    if (found) return std::nullopt;  // several: none is taken
    found = directory / entryName;
  }
  if (error) return std::nullopt;
  return found;
}

template <class Visit>
void ForEachPart(std::string_view name, Visit visit) {
  name = WithoutDrive(name);
  while (!name.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !IsSeparator(name[end]))
      ++end;
    const std::string_view part = name.substr(0, end);
    if (!part.empty() && part != "." && part != "..") visit(part);
    name.remove_prefix(end < name.size() ? end + 1 : end);
  }
}

}  // namespace

fs::path MapFileName(std::string_view name) {
  fs::path path;
  ForEachPart(name, [&](std::string_view part) { path /= part; });
  return path;
}

std::optional<fs::path> FindFileForLoad(std::string_view name) {
  std::optional<fs::path> path = fs::path();
  ForEachPart(name, [&](std::string_view part) {
    if (!path) return;
    const fs::path exact = *path / part;
    const int error = LookUp(exact);
    if (error == 0) {
      path = exact;
    } else if (error == ENOENT) {
      path = FindIgnoringCase(*path, part);
    } else {
      path.reset();
    }
  });
  if (path && path->empty()) path.reset();
  return path;
}

}  // namespace spectro
