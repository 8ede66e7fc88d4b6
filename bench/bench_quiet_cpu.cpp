// The real program under a private X server against the instrument simulator
// at the full line rate: its CPU time idle and measuring, how soon a received
// byte and a key reach the presented screen, and whether every event is
// counted. The program's presentation trace (SPECTRO_TRACE_FILE) gives the
// presents, with the keys read and the bytes received that each one shows; the
// simulator's --times file gives when each event went out.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/text_format.h"
#include "e2e/live_session.h"
#include "screen/layout.h"
#include "support/program_harness.h"

namespace {

using namespace spectro;
using namespace spectro::test;
using namespace std::chrono_literals;
using Nanos = std::int64_t;

constexpr int kEvents = 7200;         // a minute and more at the line rate
constexpr Nanos kFrame = 17'000'000;  // one frame, about 17 ms

Nanos Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Nanos{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// CPU time of every thread of a process, in nanoseconds.
Nanos CpuTime(pid_t pid) {
  Nanos total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    Nanos running = 0;
    if (in >> running) total += running;
  }
  closedir(dir);
  return total;
}

double CpuPercent(pid_t pid, std::chrono::seconds span) {
  const Nanos cpu0 = CpuTime(pid);
  const Nanos t0 = Now();
  std::this_thread::sleep_for(span);
  return 100.0 * static_cast<double>(CpuTime(pid) - cpu0) / static_cast<double>(Now() - t0);
}

struct Present {
  Nanos at;
  std::uint64_t keys;
  std::uint64_t bytes;
};

void ReadTrace(const std::string& path, std::vector<Present>& presents, std::vector<Nanos>& keys) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    Nanos at = 0;
    fields >> word >> at;
    if (word == "present") {
      Present p{at, 0, 0};
      fields >> p.keys >> p.bytes;
      presents.push_back(p);
    } else if (word == "key") {
      keys.push_back(at);
    }
  }
}

std::vector<Nanos> ReadTimes(const std::string& path) {
  std::ifstream in(path);
  std::vector<Nanos> times;
  Nanos t = 0;
  while (in >> t)
    times.push_back(t);
  return times;
}

// For the n-th item (1-based) arriving at `arrivals[n - 1]`, the time until the
// first present whose count covers it; only items that arrived from `from` to
// `until`.
template <class Count>
std::vector<Nanos> Latencies(const std::vector<Nanos>& arrivals,
                             const std::vector<Present>& presents, Count count, Nanos from,
                             Nanos until) {
  std::vector<Nanos> latencies;
  std::size_t p = 0;
  for (std::size_t n = 1; n <= arrivals.size(); ++n) {
    while (p < presents.size() && count(presents[p]) < n)
      ++p;
    if (p == presents.size()) break;
    if (arrivals[n - 1] >= from && arrivals[n - 1] < until) {
      latencies.push_back(presents[p].at - arrivals[n - 1]);
    }
  }
  return latencies;
}

void Report(const char* what, std::vector<Nanos> latencies) {
  if (latencies.empty()) {
    std::printf("%s: none measured\n", what);
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  const auto within =
      std::count_if(latencies.begin(), latencies.end(), [](Nanos l) { return l <= kFrame; });
  const auto at = [&](double q) {
    return static_cast<double>(
               latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))]) /
           1e6;
  };
  std::printf(
      "%s: %zu, median %.1f ms, 99th percentile %.1f ms, largest %.1f ms, %.2f %% within a frame\n",
      what, latencies.size(), at(0.5), at(0.99), static_cast<double>(latencies.back()) / 1e6,
      100.0 * static_cast<double>(within) / static_cast<double>(latencies.size()));
}

}  // namespace

int main() {
  LoadProgram();  // the panels' places, for reading the screen
  RunLoadedProgram();

  {
    LiveSession session({"--rate", "120", "--seed", "5"});
    std::this_thread::sleep_for(2s);
    std::printf("idle, %s events arriving at the line rate: CPU %.2f %% of one core\n", "with",
                CpuPercent(session.program().pid, 20s));
    session.End();
  }

  char dir[] = "/tmp/spectro-quiet-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const std::string trace = std::string(dir) + "/trace";
  const std::string times = std::string(dir) + "/times";
  LiveSession session({"--hold", "--rate", "120", "--seed", "9", "--events",
                       std::to_string(kEvents), "--times", times},
                      {"SPECTRO_TRACE_FILE=" + trace});
  const pid_t pid = session.program().pid;
  std::this_thread::sleep_for(2s);
  std::printf("idle, no events: CPU %.2f %% of one core\n", CpuPercent(pid, 10s));

  session.Keys({"F3"});
  session.Type("0");
  session.Keys({"Return"});
  if (!session.WaitForScreen([](const RgbImage& screen) {
        return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
      })) {
    std::fprintf(stderr, "the measurement did not start\n");
    return 1;
  }
  const Nanos cpu0 = CpuTime(pid);
  const Nanos t0 = Now();
  session.sim().Signal(SIGUSR1);
  const std::string done = "events sent: " + std::to_string(kEvents);
  bool zoomedOut = false;
  while (!session.sim().WaitForLine(done, 2s)) {
    session.Keys({zoomedOut ? "Up" : "Down"});  // a change on the screen at every key
    zoomedOut = !zoomedOut;
  }
  const double measuringCpu =
      100.0 * static_cast<double>(CpuTime(pid) - cpu0) / static_cast<double>(Now() - t0);
  const Nanos t1 = Now();
  const double seconds = static_cast<double>(t1 - t0) / 1e9;
  std::this_thread::sleep_for(500ms);
  session.Keys({"F3"});
  const bool sumRight = session.WaitForText(sumField, LabelledNumber("Sum=", kEvents, 8), 10s);

  std::vector<Present> presents;
  std::vector<Nanos> keys;
  ReadTrace(trace, presents, keys);
  const std::vector<Nanos> sent = ReadTimes(times);
  std::printf("measuring, %d events in %.0f s: CPU %.2f %% of one core\n", kEvents, seconds,
              measuringCpu);
  Report("received bytes on the presented screen",
         Latencies(
             sent, presents, [](const Present& p) { return p.bytes; }, t0, t1));
  // The keys of the measurement's start (F3, the exposure, Enter) are left out,
  // since the line editor takes a key only at the end of a blink cycle, and so
  // is the F3 that stops it, whose beep comes before the button is released.
  Report("keys on the presented screen",
         Latencies(
             keys, presents, [](const Present& p) { return p.keys; }, t0, t1));
  std::printf("events sent %zu, Sum readout %s\n", sent.size(), sumRight ? "equal" : "NOT equal");
  session.End();
  unlink(trace.c_str());
  unlink(times.c_str());
  rmdir(dir);
  return sumRight ? 0 : 1;
}
