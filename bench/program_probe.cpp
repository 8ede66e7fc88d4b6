#include "program_probe.h"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace spectro::bench {
namespace {

template <class Count>
std::vector<Nanos> Latencies(const std::vector<Nanos>& arrivals, const Trace& trace, Count count,
                             Nanos from, Nanos until) {
  std::vector<Nanos> latencies;
  std::size_t p = 0;
  for (std::size_t n = 1; n <= arrivals.size(); ++n) {
    while (p < trace.presents.size() && count(trace.presents[p]) < n)
      ++p;
    if (p == trace.presents.size()) break;
    if (arrivals[n - 1] >= from && arrivals[n - 1] < until) {
      latencies.push_back(trace.presents[p].at - arrivals[n - 1]);
    }
  }
  return latencies;
}

}  // namespace

Nanos Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Nanos{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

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

long StatusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

Trace ReadTrace(const std::string& path) {
  Trace trace;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    Nanos at = 0;
    if (!(fields >> word >> at)) continue;
    if (word == "present") {
      Present p{at, 0, 0, 0};
      fields >> p.keys >> p.bytes >> p.pixels;
      trace.presents.push_back(p);
    } else if (word == "key") {
      trace.keys.push_back(at);
    } else if (word == "tone") {
      trace.tones.push_back(at);
    }
  }
  return trace;
}

std::vector<Nanos> ReadTimes(const std::string& path) {
  std::ifstream in(path);
  std::vector<Nanos> times;
  Nanos t = 0;
  while (in >> t)
    times.push_back(t);
  return times;
}

std::vector<Nanos> KeyLatencies(const std::vector<Nanos>& arrivals, const Trace& trace, Nanos from,
                                Nanos until) {
  return Latencies(
      arrivals, trace, [](const Present& p) { return p.keys; }, from, until);
}

std::vector<Nanos> ByteLatencies(const std::vector<Nanos>& arrivals, const Trace& trace, Nanos from,
                                 Nanos until) {
  return Latencies(
      arrivals, trace, [](const Present& p) { return p.bytes; }, from, until);
}

void ReportLatencies(const char* what, std::vector<Nanos> latencies) {
  if (latencies.empty()) {
    std::printf("%s: none measured\n", what);
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  const auto within =
      std::count_if(latencies.begin(), latencies.end(), [](Nanos l) { return l <= FRAME_NANOS; });
  const auto at = [&](double q) {
    const auto index = static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1));
    return static_cast<double>(latencies[index]) / 1e6;
  };
  std::printf(
      "%s: %zu, median %.1f ms, 99th percentile %.1f ms, largest %.1f ms, %.2f %% within a frame\n",
      what, latencies.size(), at(0.5), at(0.99), static_cast<double>(latencies.back()) / 1e6,
      100.0 * static_cast<double>(within) / static_cast<double>(latencies.size()));
}

}  // namespace spectro::bench
