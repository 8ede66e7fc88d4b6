#include "thread_activity.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace spectro::bench {
namespace {

struct TaskCounts {
  long long voluntary = 0;
  long long involuntary = 0;
  Nanos cpu = 0;
  std::string name;
};

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* entry = readdir(d)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(d);
  return names;
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool ReadTask(const std::string& task, TaskCounts& counts) {
  std::ifstream status(task + "/status");
  if (!status) return false;
  std::string line;
  bool voluntary = false;
  bool involuntary = false;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "voluntary_ctxt_switches:")
      voluntary = static_cast<bool>(fields >> counts.voluntary);
    if (key == "nonvoluntary_ctxt_switches:") {
      involuntary = static_cast<bool>(fields >> counts.involuntary);
    }
  }
  std::ifstream schedstat(task + "/schedstat");
  if (!(schedstat >> counts.cpu)) return false;
  counts.name = FirstLine(task + "/comm");
  return voluntary && involuntary;
}

std::map<pid_t, TaskCounts> ReadTasks(pid_t pid) {
  std::map<pid_t, TaskCounts> tasks;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  for (const std::string& tid : Entries(dir)) {
    TaskCounts counts;
    if (ReadTask(dir + "/" + tid, counts)) tasks[std::stoi(tid)] = counts;
  }
  return tasks;
}

// What one thread looked like when first and last seen.
struct Seen {
  TaskCounts first;
  TaskCounts last;
  Nanos firstAt = 0;
  Nanos lastAt = 0;
};

}  // namespace

double ProcessActivity::Wakeups() const {
  double sum = 0;
  for (const ThreadActivity& t : threads)
    sum += t.wakeups;
  return sum;
}

double ProcessActivity::Preemptions() const {
  double sum = 0;
  for (const ThreadActivity& t : threads)
    sum += t.preemptions;
  return sum;
}

double ProcessActivity::CpuPercent() const {
  double sum = 0;
  for (const ThreadActivity& t : threads)
    sum += t.cpuPercent;
  return sum;
}

std::vector<ProcessActivity> WatchProcesses(const std::vector<Watched>& processes,
                                            std::chrono::milliseconds span,
                                            std::chrono::milliseconds interval) {
  std::vector<std::map<pid_t, Seen>> seen(processes.size());
  const auto sample = [&] {
    for (std::size_t p = 0; p < processes.size(); ++p) {
      const Nanos at = Now();
      for (const auto& [tid, counts] : ReadTasks(processes[p].pid)) {
        auto [it, fresh] = seen[p].try_emplace(tid);
        if (fresh) {
          it->second.first = counts;
          it->second.firstAt = at;
        }
        it->second.last = counts;
        it->second.lastAt = at;
      }
    }
  };
  const Nanos start = Now();
  const auto end = std::chrono::steady_clock::now() + span;
  sample();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        interval, end - std::chrono::steady_clock::now()));
    sample();
  }
  const double seconds = static_cast<double>(Now() - start) / 1e9;

  std::vector<ProcessActivity> result;
  for (std::size_t p = 0; p < processes.size(); ++p) {
    ProcessActivity activity{processes[p].label, processes[p].pid, {}};
    for (const auto& [tid, s] : seen[p]) {
      ThreadActivity thread;
      thread.tid = tid;
      thread.name = s.last.name;
      thread.wakeups = static_cast<double>(s.last.voluntary - s.first.voluntary) / seconds;
      thread.preemptions = static_cast<double>(s.last.involuntary - s.first.involuntary) / seconds;
      thread.cpuPercent = 100.0 * static_cast<double>(s.last.cpu - s.first.cpu) / 1e9 / seconds;
      thread.seenSeconds = static_cast<double>(s.lastAt - s.firstAt) / 1e9;
      activity.threads.push_back(thread);
    }
    result.push_back(activity);
  }
  return result;
}

void ReportActivity(const char* what, std::chrono::milliseconds span,
                    const std::vector<ProcessActivity>& processes) {
  constexpr double kQuietRate = 0.005;  // a second: less than once in the span
  constexpr double kQuietCpu = 0.0005;  // per cent
  const double seconds = static_cast<double>(span.count()) / 1000.0;
  std::printf("%s, %.0f s:\n", what, seconds);
  std::printf("  %-24s %-16s %8s %11s %10s %8s\n", "process", "thread", "tid", "wake-ups/s",
              "preempt/s", "CPU %");
  for (const ProcessActivity& process : processes) {
    int quiet = 0;
    for (const ThreadActivity& t : process.threads) {
      if (t.wakeups < kQuietRate && t.preemptions < kQuietRate && t.cpuPercent < kQuietCpu) {
        ++quiet;
        continue;
      }
      std::printf("  %-24s %-16s %8d %11.2f %10.2f %8.3f%s\n", process.label.c_str(),
                  t.name.c_str(), static_cast<int>(t.tid), t.wakeups, t.preemptions, t.cpuPercent,
                  t.seenSeconds + 1.0 < seconds ? " (seen part of the time)" : "");
    }
    std::printf("  %-24s %-16s %8s %11.2f %10.2f %8.3f   %zu threads, %d of them quiet\n",
                process.label.c_str(), "(all)", "", process.Wakeups(), process.Preemptions(),
                process.CpuPercent(), process.threads.size(), quiet);
  }
}

std::vector<Watched> WineRunProcesses(pid_t pid) {
  std::vector<Watched> found;
  const auto prefixOf = [](const std::string& p) {
    std::ifstream in("/proc/" + p + "/environ", std::ios::binary);
    std::string entry;
    while (std::getline(in, entry, '\0')) {
      if (entry.rfind("WINEPREFIX=", 0) == 0) return entry;
    }
    return std::string();
  };
  const std::string prefix = prefixOf(std::to_string(pid));
  if (prefix.empty()) return found;
  for (const std::string& p : Entries("/proc")) {
    if (p.find_first_not_of("0123456789") != std::string::npos || p == std::to_string(pid)) {
      continue;
    }
    if (prefixOf(p) != prefix) continue;
    const std::string name = FirstLine("/proc/" + p + "/comm");
    if (name.empty()) continue;
    found.push_back({name, std::stoi(p)});
  }
  return found;
}

}  // namespace spectro::bench
