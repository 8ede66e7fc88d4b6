// What the benchmarks of the real program read off it from outside: its CPU
// time and memory from /proc, and its presentation trace (SPECTRO_TRACE_FILE),
// which gives each present with the keys read and the bytes received that it
// shows. Times are CLOCK_MONOTONIC nanoseconds, as in the trace.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace spectro::bench {

using Nanos = std::int64_t;

inline constexpr Nanos FRAME_NANOS = 17'000'000;  // one frame, about 17 ms

Nanos Now();

// CPU time of every thread of a process.
Nanos CpuTime(pid_t pid);
// CPU time over `span` as a share of one core, in per cent.
double CpuPercent(pid_t pid, std::chrono::seconds span);
// A field of /proc/PID/status in kB (VmRSS, VmHWM), -1 when there is none.
long StatusKilobytes(pid_t pid, const std::string& field);

struct Present {
  Nanos at;
  std::uint64_t keys;    // keys the program had read
  std::uint64_t bytes;   // bytes received that the picture shows
  std::uint64_t pixels;  // window pixels sent to the display
};
struct Trace {
  std::vector<Present> presents;
  std::vector<Nanos> keys;   // when each key was queued
  std::vector<Nanos> tones;  // when each tone's first samples were made
};
Trace ReadTrace(const std::string& path);

// One number a line, as the simulator's --times file holds them.
std::vector<Nanos> ReadTimes(const std::string& path);

// For the n-th item (1-based) arriving at `arrivals[n - 1]`, from `from` to
// `until`, the time until the first present whose count of it (keys or bytes)
// covers it.
std::vector<Nanos> KeyLatencies(const std::vector<Nanos>& arrivals, const Trace& trace, Nanos from,
                                Nanos until);
std::vector<Nanos> ByteLatencies(const std::vector<Nanos>& arrivals, const Trace& trace, Nanos from,
                                 Nanos until);

// Prints count, median, 99th percentile, largest and the share within a frame.
void ReportLatencies(const char* what, std::vector<Nanos> latencies);

}  // namespace spectro::bench
