#include "spectro_tool/output_file.h"

#include <cerrno>
#include <cstring>

#include "files/file_replacement.h"
#include "files/file_stream.h"
#include "files/file_system.h"
#include "spectro_tool/output_problem.h"

namespace spectro::tool {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) { return error != 0 ? std::strerror(error) : "cannot be written"; }

}  // namespace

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
