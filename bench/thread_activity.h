// How often each thread of a process wakes up and how much CPU it takes, read
// from outside, from the kernel's own counts in /proc/PID/task/TID: a
// voluntary context switch is a thread that went to sleep (and so woke up
// again), a nonvoluntary one a thread that was preempted; schedstat gives the
// CPU time. Threads that start and end during a watch are counted while they
// are seen, so the watch samples often.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "program_probe.h"

namespace spectro::bench {

// What one thread did during a watch.
struct ThreadActivity {
  pid_t tid = 0;
  std::string name;        // its comm
  double wakeups = 0;      // voluntary context switches a second
  double preemptions = 0;  // nonvoluntary context switches a second
  double cpuPercent = 0;   // of one core
  double seenSeconds = 0;  // how long it was seen
};

// One process watched, under a label of the bench's own ("program", "floor").
struct ProcessActivity {
  std::string label;
  pid_t pid = 0;
  std::vector<ThreadActivity> threads;
  double Wakeups() const;
  double Preemptions() const;
  double CpuPercent() const;
};

struct Watched {
  std::string label;
  pid_t pid;
};

// Samples the processes every `interval` for `span` and gives each one's
// threads' rates over the whole span.
std::vector<ProcessActivity> WatchProcesses(
    const std::vector<Watched>& processes, std::chrono::milliseconds span,
    std::chrono::milliseconds interval = std::chrono::milliseconds(100));

// Prints one table for a watch: a line for each thread, one for each
// process's whole.
void ReportActivity(const char* what, std::chrono::milliseconds span,
                    const std::vector<ProcessActivity>& processes);

// The processes of the same Wine run as `pid` (a process of the run, started
// by scripts/wine-run.sh inside its own mount namespace, made with unshare,
// whose /dev hides the host's serial devices): those
// whose WINEPREFIX equals its own, the wineserver among them, `pid` left out.
std::vector<Watched> WineRunProcesses(pid_t pid);

}  // namespace spectro::bench
