#include "support/scratch_directory.h"

#include <stdlib.h>

#include <stdexcept>

namespace spectro::test {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory(std::string_view purpose) {
  std::string pattern =
      (fs::temp_directory_path() / ("spectro-" + std::string(purpose) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // A test may have taken permissions away to provoke a failure.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace spectro::test
