#include "support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace spectro::test {

SimProcess::SimProcess(const std::vector<std::string>& options) {
  std::vector<std::string> argv{SPECTRO_INSTRUMENT_SIM};
  argv.insert(argv.end(), options.begin(), options.end());
  SpawnOptions spawn;
  spawn.captureOutput = true;
  child_ = Spawn(argv, spawn);
  fcntl(child_.stdoutFd, F_SETFL, fcntl(child_.stdoutFd, F_GETFL) | O_NONBLOCK);
  const bool started = WaitFor(
      [this] {
        Collect();
        return output_.find('\n') != std::string::npos;
      },
      std::chrono::seconds(10));
  if (!started) {
    Stop();
    throw std::runtime_error("instrument_sim printed no path");
  }
  const std::size_t end = output_.find('\n');
  path_ = output_.substr(0, end);
  output_.erase(0, end + 1);
}

SimProcess::~SimProcess() { Stop(); }

void SimProcess::Collect() {
  if (child_.stdoutFd >= 0) ReadAvailable(child_.stdoutFd, output_);
}

bool SimProcess::WaitForLine(std::string_view line, std::chrono::milliseconds timeout) {
  return WaitFor(
      [&] {
        Collect();
        return HasLine(output_, line);
      },
      timeout);
}

std::size_t SimProcess::CountLines(std::string_view line) {
  Collect();
  return spectro::test::CountLines(output_, line);
}

const std::string& SimProcess::Output() {
  Collect();
  return output_;
}

void SimProcess::Signal(int signal) {
  if (child_.pid > 0) kill(child_.pid, signal);
}

void SimProcess::Stop() {
  if (child_.pid > 0) {
    kill(child_.pid, SIGTERM);
    WaitExit(child_, std::chrono::seconds(10));
  }
  if (child_.pid > 0) {
    kill(child_.pid, SIGKILL);
    WaitExit(child_, std::chrono::seconds(5));
  }
  // What it wrote before it ended is still in the pipe.
  if (child_.stdoutFd >= 0) output_ += ReadRest(child_.stdoutFd);
  ::spectro::test::Stop(child_);
}

std::optional<std::array<std::uint64_t, 257>> ReadHistogram(const std::string& path) {
  std::ifstream in(path);
  std::array<std::uint64_t, 257> counts{};
  int lines = 0;
  std::size_t channel = 0;
  std::uint64_t count = 0;
  while (in >> channel >> count) {
    if (channel < 1 || channel > 256) return std::nullopt;
    counts[channel] = count;
    ++lines;
  }
  if (lines != 256) return std::nullopt;
  return counts;
}

}  // namespace spectro::test
