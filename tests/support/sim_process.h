// The instrument simulator as a child process of a test: started with its
// options, its first line (the path of its line) read, its output collected,
// stopped at the end. Real time: tests wait for conditions, never fixed sleeps.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace spectro::test {

class SimProcess {
 public:
  // Starts the simulator and waits for its first line; throws when it does not
  // come.
  explicit SimProcess(const std::vector<std::string>& options);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The path of the line it holds, as it printed it.
  const std::string& path() const { return path_; }

  // Waits until a line of its output equals `line`.
  bool WaitForLine(std::string_view line, std::chrono::milliseconds timeout);
  // How many lines of its output so far equal `line`.
  std::size_t CountLines(std::string_view line);
  // Its output after the first line, as collected so far.
  const std::string& Output();

  void Signal(int signal);
  ChildProcess& child() { return child_; }
  // SIGTERM and wait; its output up to the end stays readable.
  void Stop();

 private:
  void Collect();
  ChildProcess child_;
  std::string path_;
  std::string output_;
};

// Events per channel as the simulator writes them with --histogram, channel
// 1..256 at index 1..256; nothing when the file is not complete.
std::optional<std::array<std::uint64_t, 257>> ReadHistogram(const std::string& path);

}  // namespace spectro::test
