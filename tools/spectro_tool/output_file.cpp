#include "spectro_tool/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "measure/file_replacement.h"
#include "measure/file_stream.h"

namespace spectro::tool {
namespace {

namespace fs = std::filesystem;

std::string Problem(const fs::path& path, std::string_view why) {
  return path.string() + ": " + std::string(why);
}

std::string ErrnoText(int error) { return error != 0 ? std::strerror(error) : "cannot be written"; }

}  // namespace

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

bool WriteOutput(const fs::path& path, std::string_view bytes, std::string& error) {
  if (!CheckOutput(path, error)) return false;
  errno = 0;
  FileReplacement file;
  if (!BeginReplacement(path, file)) {
    error = Problem(path, ErrnoText(errno));
    return false;
  }
  if (!WriteBlock(file.fd, bytes.data(), bytes.size())) {
    error = Problem(path, "cannot be written: " + ErrnoText(errno));
    return false;  // the new file is removed with `file`
  }
  if (!CommitReplacement(file)) {
    error = Problem(path, "cannot be written: " + ErrnoText(errno));
    return false;
  }
  return true;
}

}  // namespace spectro::tool
