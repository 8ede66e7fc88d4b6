#include "files/file_names.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "files/file_system.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// The one entry of `directory` named `part` but for letter case.
std::optional<fs::path> FindIgnoringCase(const fs::path& directory, std::string_view part) {
  std::error_code error;
  fs::directory_iterator entries(directory.empty() ? fs::path(".") : directory, error);
  if (error) return std::nullopt;
  std::optional<fs::path> found;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string entryName = PathText(entries->path().filename());
    if (!SameIgnoringCase(entryName, part)) continue;
    if (found) return std::nullopt;  // several: none is taken
    found = directory / PathFromText(entryName);
  }
  if (error) return std::nullopt;
  return found;
}

// The parts of `name` after its root.
template <class Visit>
void ForEachPart(std::string_view name, Visit visit) {
  while (!name.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !IsSeparator(name[end]))
      ++end;
    const std::string_view part = name.substr(0, end);
    if (!part.empty() && part != "." && part != "..") visit(part);
    name.remove_prefix(end < name.size() ? end + 1 : end);
  }
}

// `path` with the typed `part` below it. Joined as text, not with /=: on
// Windows a part such as "X:Y" would be a drive of its own and replace the
// path; below a folder it stays a name (one the file layer refuses).
fs::path Below(const fs::path& path, std::string_view part) {
  fs::path joined = path;
  if (joined.has_filename()) joined += fs::path::preferred_separator;
  joined += PathFromText(part).native();
  return joined;
}

}  // namespace

fs::path MapFileName(std::string_view name) {
  fs::path path;
  name = TakeNameRoot(name, path);
  ForEachPart(name, [&](std::string_view part) { path = Below(path, part); });
  return path;
}

std::optional<fs::path> FindFileForLoad(std::string_view name) {
  fs::path root;
  name = TakeNameRoot(name, root);
  std::optional<fs::path> path = root;
  ForEachPart(name, [&](std::string_view part) {
    if (!path) return;
    const fs::path exact = Below(*path, part);
    const int error = LookUpName(exact);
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
