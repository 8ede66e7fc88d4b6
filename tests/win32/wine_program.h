// Windows programs of the Windows build, run from a Linux test through the
// project's Wine runner (scripts/wine-run.sh): COM ports mapped only to the
// pseudo-terminals the test names, on the test's X server or the runner's own.
// Real time: tests wait for conditions, never fixed sleeps.
// Wine runs only through scripts/wine-run.sh, inside unshare -m with a /dev
// that holds none of the host's serial devices.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace spectro::test {

// The titles of spectro_com2.exe's and spectro_com1.exe's windows,
// "spectro (COM2)" and "spectro (COM1)" as their Start-menu entries, as
// xdotool's --name takes them (regular expressions).
inline constexpr const char* WINDOWS_WINDOW_NAME = "^spectro \\(COM2\\)$";
inline constexpr const char* WINDOWS_COM1_WINDOW_NAME = "^spectro \\(COM1\\)$";

// The Windows build's program `name` (spectro_com2.exe, ...).
std::string WindowsProgram(const std::string& name);

// The runner's command line before the program: the build's Wine prefix,
// COM2 mapped to `com2` when it is not empty, the X server `display` when it
// is not empty (else the runner starts a private one), and the program's
// %LOCALAPPDATA%\spectro the folder `appData` when it is not empty.
std::vector<std::string> WineRunner(const std::string& com2, const std::string& display,
                                    const std::string& appData = "");

// One program under the runner, its standard output collected line by line
// (msvcrt's CR LF read as LF); stopped at the end.
class WineProgram {
 public:
  WineProgram(const std::vector<std::string>& runner, const std::vector<std::string>& argv);
  ~WineProgram();
  WineProgram(const WineProgram&) = delete;
  WineProgram& operator=(const WineProgram&) = delete;

  // Waits until a line of its output equals `line`.
  bool WaitForLine(std::string_view line, std::chrono::milliseconds timeout);
  // Its exit code (the runner passes the program's on), or nothing after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Its output so far, lines ending in LF.
  const std::string& Output();
  // Its error output, lines ending in LF, once Wait has seen it end.
  const std::string& Errors() const { return errors_; }

 private:
  void Collect();
  ChildProcess child_;
  std::string output_;
  std::string errors_;
};

}  // namespace spectro::test
