// Child processes for end-to-end tests and benchmarks: start a program with
// extra environment in a given directory, wait for it with a time-out, stop it.
// Real time: only for tests of the real programs, which wait for conditions.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spectro::test {

struct ChildProcess {
  pid_t pid = -1;
  int stdoutFd = -1;  // read ends of the child's output, when captured
  int stderrFd = -1;
};

struct SpawnOptions {
  std::vector<std::string> setEnv;    // NAME=VALUE
  std::vector<std::string> unsetEnv;  // NAME
  std::string workingDirectory;       // empty: the caller's
  bool captureOutput = false;
  std::vector<int> closedDescriptors;  // closed in the child before it starts (0 to 2)
};

// Starts argv[0] (a path) with the caller's environment changed as asked.
ChildProcess Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The child's exit code (128 + signal number if a signal ended it), or nothing
// when it is still running after `timeout`.
std::optional<int> WaitExit(ChildProcess& child, std::chrono::milliseconds timeout);

// SIGTERM, then SIGKILL if it has not ended after a short while; reaps it.
void Stop(ChildProcess& child);

// Everything the descriptor still delivers until end of file.
std::string ReadAll(int fd);
// What a non-blocking descriptor has now, appended to `into`.
void ReadAvailable(int fd, std::string& into);
// The rest of a non-blocking descriptor's output once its writer has ended:
// made blocking, then read to end of file.
std::string ReadRest(int fd);

// How often `output` has `line` as one whole line of its own.
std::size_t CountLines(std::string_view output, std::string_view line);
inline bool HasLine(std::string_view output, std::string_view line) {
  return CountLines(output, line) > 0;
}

// Polls `condition` every few milliseconds until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Runs a command to its end and gives its standard output ("" on failure).
std::string RunAndCapture(const std::vector<std::string>& argv,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace spectro::test
