#include "vm/driver_view.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace spectro::test {

namespace fs = std::filesystem;

DeviceProbe::DeviceProbe(const std::string& path)
    : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}

namespace {

// The number of the descriptor on which process `pid` holds `path`, or -1.
int HeldDescriptor(pid_t pid, const std::string& path) {
  std::error_code error;
  const fs::path wanted = fs::canonical(path, error);
  if (error) return -1;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored) == wanted) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

}  // namespace

DeviceProbe::DeviceProbe(pid_t pid, const std::string& path) : fd_(-1) {
  const int held = HeldDescriptor(pid, path);
  // The system calls themselves: glibc 2.36's header declares them without C linkage.
  const auto process = held >= 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (process >= 0) {
    fd_ = static_cast<int>(syscall(SYS_pidfd_getfd, process, held, 0));
    close(process);
  }
}

DeviceProbe::~DeviceProbe() {
  if (fd_ >= 0) close(fd_);
}

std::optional<int> DeviceProbe::ModemLines() const {
  int lines = 0;
  if (fd_ < 0 || ioctl(fd_, TIOCMGET, &lines) != 0) return std::nullopt;
  return lines;
}

std::optional<termios> DeviceProbe::Settings() const {
  termios t{};
  if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return std::nullopt;
  return t;
}

std::optional<UartInfo> ReadUartInfo(int line) {
  std::ifstream in("/proc/tty/driver/serial");
  const std::string prefix = std::to_string(line) + ":";
  for (std::string text; std::getline(in, text);) {
    if (text.rfind(prefix, 0) != 0) continue;
    UartInfo info;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
      const std::size_t colon = word.find(':');
      if (colon == std::string::npos) {  // the lines: "RTS|CTS|DTR|DSR|CD"
        const std::string lines = "|" + word + "|";
        info.dtr = lines.find("|DTR|") != std::string::npos;
        info.rts = lines.find("|RTS|") != std::string::npos;
        continue;
      }
      const std::string name = word.substr(0, colon);
      const std::string value = word.substr(colon + 1);
      if (name == "tx") info.tx = std::stol(value);
      if (name == "rx") info.rx = std::stol(value);
      if (name == "brk") info.brk = std::stol(value);
      if (name == "oe") info.overruns = std::stol(value);
    }
    return info;
  }
  return std::nullopt;
}

bool HoldsOpen(pid_t pid, const std::string& path) { return HeldDescriptor(pid, path) >= 0; }

}  // namespace spectro::test
