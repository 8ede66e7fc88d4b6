// The recovery file's name and place, apart from its writing, so that what
// only needs the name links neither the port nor the clock.
#include "files/file_system.h"
#include "port/serial_device.h"
#include "program/recovery_file.h"
#include "program/recovery_location.h"

namespace spectro {
namespace {

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

}  // namespace

std::string RecoveryFileName(std::string_view device) {
  std::string name = "last-";
  for (const char c : RecoveryPortName(device)) {
    if (c == '/' || c == '\\') {
      name += '-';
    } else {
      name += IsNameCharacter(c) ? c : '_';
    }
  }
  return name + ".SPC";
}

std::optional<std::filesystem::path> RecoveryFilePath() {
  std::optional<std::filesystem::path> directory = RecoveryDirectory();
  if (directory) *directory /= PathFromText(RecoveryFileName(SerialDeviceName()));
  return directory;
}

}  // namespace spectro
