#include "support/scratch_directory.h"

#include <stdlib.h>

#include <random>
#include <stdexcept>

namespace spectro::test {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory(std::string_view purpose)
    : ScratchDirectory(purpose, fs::temp_directory_path()) {}

ScratchDirectory::ScratchDirectory(std::string_view purpose, const fs::path& parent) {
  std::string pattern = (parent / ("spectro-" + std::string(purpose) + "-XXXXXX")).string();
#ifdef _WIN32
  // No mkdtemp: random names until one is new.
  std::random_device random;
  constexpr std::size_t kRandomChars = 6;
  constexpr unsigned kLetters = 26;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string name = pattern;
    for (std::size_t i = name.size() - kRandomChars; i < name.size(); ++i)
      name[i] = static_cast<char>('a' + random() % kLetters);
    if (fs::create_directory(name)) path_ = name;
  }
  if (path_.empty()) throw std::runtime_error("cannot make a directory like " + pattern);
#else
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = pattern;
#endif
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // A test may have taken permissions away to provoke a failure.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace spectro::test
