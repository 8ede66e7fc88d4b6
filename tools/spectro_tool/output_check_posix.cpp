#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "spectro_tool/output_file.h"
#include "spectro_tool/output_problem.h"

namespace spectro::tool {

namespace fs = std::filesystem;

bool CheckOutput(const fs::path& path, std::string& error) {
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0) {
    error = Problem(path, "no directory " + directory.string() + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = Problem(path, directory.string() + " is not a directory");
    return false;
  }
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    error = Problem(path, "directory " + directory.string() + ": " + std::strerror(errno));
    return false;
  }
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = Problem(path, "is a directory");
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      error = Problem(path, "is not a regular file, so it is not replaced");
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
      error = Problem(path, std::strerror(errno));
      return false;
    }
  } else if (errno != ENOENT) {
    error = Problem(path, std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace spectro::tool
