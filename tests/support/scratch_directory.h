// A fresh directory for one test's (or benchmark's) files under the system's
// temporary directory, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace spectro::test {

class ScratchDirectory {
 public:
  // Named /tmp/spectro-PURPOSE-XXXXXX; throws when it cannot be made.
  explicit ScratchDirectory(std::string_view purpose = "test");
  // The same in `parent` in place of the temporary directory.
  ScratchDirectory(std::string_view purpose, const std::filesystem::path& parent);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // The path of `name` in the directory, as a string for command lines.
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace spectro::test
