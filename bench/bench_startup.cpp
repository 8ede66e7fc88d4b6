// The real program under a private X server: how long from exec until its first
// frame and its start-up screen are presented, and how much memory it holds.
// Reads the presentation trace the program writes when SPECTRO_TRACE_FILE is set.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_probe.h"
#include "support/process.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_directory.h"
#include "support/x_server.h"

namespace {

using namespace spectro::test;
using namespace std::chrono_literals;

const std::string kProgram = SPECTRO_PROGRAM_DIR "/spectro_com2";
constexpr int kRuns = 10;

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::vector<std::int64_t> Presents(const std::string& trace) {
  std::ifstream in(trace);
  std::vector<std::int64_t> stamps;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    std::int64_t stamp = 0;
    if (fields >> word >> stamp && word == "present") stamps.push_back(stamp);
  }
  return stamps;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  XServer x;
  PseudoTerminal serial;
  const ScratchDirectory dir("bench");
  std::vector<double> firstFrame, startupScreen, peakKb, residentKb;
  for (int run = 0; run < kRuns; ++run) {
    const std::string trace = dir.File("trace" + std::to_string(run));
    SpawnOptions options;
    options.setEnv = {x.DisplayEnv(), "SPECTRO_DEVICE=" + serial.slavePath(),
                      "SPECTRO_TRACE_FILE=" + trace, "XDG_RUNTIME_DIR=" + dir.path().string()};
    options.workingDirectory = dir.path().string();
    const std::int64_t started = MonotonicNanoseconds();
    ChildProcess program = Spawn({kProgram}, options);
    if (!WaitFor([&] { return Presents(trace).size() >= 2; }, 30s)) {
      std::fprintf(stderr, "the program presented no start-up screen\n");
      Stop(program);
      return 1;
    }
    const auto stamps = Presents(trace);
    firstFrame.push_back(static_cast<double>(stamps[0] - started) / 1e6);
    startupScreen.push_back(static_cast<double>(stamps[1] - started) / 1e6);
    WaitFor([] { return false; }, 1s);  // let it settle in its key wait
    peakKb.push_back(static_cast<double>(spectro::bench::StatusKilobytes(program.pid, "VmHWM")));
    residentKb.push_back(
        static_cast<double>(spectro::bench::StatusKilobytes(program.pid, "VmRSS")));
    Stop(program);
  }
  std::printf("runs: %d\n", kRuns);
  std::printf("exec to first frame:          median %.1f ms, max %.1f ms\n", Median(firstFrame),
              *std::max_element(firstFrame.begin(), firstFrame.end()));
  std::printf("exec to start-up screen shown: median %.1f ms, max %.1f ms\n", Median(startupScreen),
              *std::max_element(startupScreen.begin(), startupScreen.end()));
  std::printf("peak resident memory (VmHWM): median %.0f kB\n", Median(peakKb));
  std::printf("resident memory when idle:    median %.0f kB\n", Median(residentKb));
  return 0;
}
