#include "win32/wine_program.h"

// Wine runs only through scripts/wine-run.sh, inside unshare -m with a /dev
// that holds none of the host's serial devices.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace spectro::test {

std::string WindowsProgram(const std::string& name) {
  return std::string(SPECTRO_WINDOWS_PROGRAM_DIR) + "/" + name;
}

std::vector<std::string> WineRunner(const std::string& com2, const std::string& display,
                                    const std::string& appData) {
  std::vector<std::string> argv = {SPECTRO_WINE_RUNNER, "--prefix", SPECTRO_WINE_PREFIX};
  if (!com2.empty()) argv.insert(argv.end(), {"--com", "2=" + com2});
  if (!display.empty()) argv.insert(argv.end(), {"--display", display});
  if (!appData.empty()) argv.insert(argv.end(), {"--app-data", appData});
  argv.push_back("--");
  return argv;
}

WineProgram::WineProgram(const std::vector<std::string>& runner,
                         const std::vector<std::string>& argv) {
  std::vector<std::string> command = runner;
  command.insert(command.end(), argv.begin(), argv.end());
  SpawnOptions options;
  options.captureOutput = true;
  child_ = Spawn(command, options);
  fcntl(child_.stdoutFd, F_SETFL, fcntl(child_.stdoutFd, F_GETFL) | O_NONBLOCK);
}

WineProgram::~WineProgram() { Stop(child_); }

void WineProgram::Collect() {
  if (child_.stdoutFd < 0) return;
  ReadAvailable(child_.stdoutFd, output_);
  std::erase(output_, '\r');
}

bool WineProgram::WaitForLine(std::string_view line, std::chrono::milliseconds timeout) {
  return WaitFor(
      [&] {
        Collect();
        return HasLine(output_, line);
      },
      timeout);
}

std::optional<int> WineProgram::Wait(std::chrono::milliseconds timeout) {
  const std::optional<int> code = WaitExit(child_, timeout);
  if (code && child_.stdoutFd >= 0) {
    output_ += ReadRest(child_.stdoutFd);
    std::erase(output_, '\r');
  }
  if (code && child_.stderrFd >= 0) {
    errors_ = ReadAll(child_.stderrFd);
    std::erase(errors_, '\r');
  }
  return code;
}

const std::string& WineProgram::Output() {
  Collect();
  return output_;
}

}  // namespace spectro::test
