// CheckOutput on Windows: the directory and an existing file looked at with
// std::filesystem; whether they may be written is found by the write itself,
// but a read-only file, a device name (COM2.SPC is the serial port) and a
// stream of another file (A:B) are refused here.
#include <system_error>

#include "files/file_system.h"
#include "files/win32/device_names.h"
#include "spectro_tool/output_file.h"
#include "spectro_tool/output_problem.h"

namespace spectro::tool {

namespace fs = std::filesystem;

bool CheckOutput(const fs::path& path, std::string& error) {
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code failure;
  const fs::file_status place = fs::status(directory, failure);
  if (failure) {
    error = Problem(path, "no directory " + PathText(directory) + ": " + failure.message());
    return false;
  }
  if (!fs::is_directory(place)) {
    error = Problem(path, PathText(directory) + " is not a directory");
    return false;
  }
  if (win32::IsNoPlainFileName(path)) {
    error = Problem(path, "is not a regular file, so it is not replaced");
    return false;
  }
  const fs::file_status file = fs::status(path, failure);
  if (failure && failure != std::errc::no_such_file_or_directory) {
    error = Problem(path, failure.message());
    return false;
  }
  if (fs::exists(file)) {
    if (fs::is_directory(file)) {
      error = Problem(path, "is a directory");
      return false;
    }
    if (!fs::is_regular_file(file)) {
      error = Problem(path, "is not a regular file, so it is not replaced");
      return false;
    }
    if ((file.permissions() & fs::perms::owner_write) == fs::perms::none) {
      error = Problem(path, "Permission denied");
      return false;
    }
  }
  return true;
}

}  // namespace spectro::tool
