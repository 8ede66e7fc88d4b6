// The instrument's line for the quiet benchmark, fed to several receivers at
// once: one pseudo-terminal for each (the program, the floor reference), and
// every byte written to all of them at the same moment, one byte time
// (1/120 s at 1200 baud) apart or slower. Each byte's time is kept on the
// clock the receivers' traces use, and the count of each value.
#pragma once

#include <time.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "program_probe.h"
#include "support/pseudo_terminal.h"

namespace spectro::bench {

class LineFeeder {
 public:
  // `receivers` pseudo-terminals; times on `clock` (CLOCK_MONOTONIC for the
  // Linux programs' traces, CLOCK_MONOTONIC_RAW for Wine's performance counter).
  LineFeeder(int receivers, clockid_t clock);
  ~LineFeeder();
  LineFeeder(const LineFeeder&) = delete;
  LineFeeder& operator=(const LineFeeder&) = delete;

  // The slave side of receiver `i`, for its SPECTRO_DEVICE (or Wine's COM port).
  const std::string& Device(int i) const {
    return lines_[static_cast<std::size_t>(i)]->slavePath();
  }

  // Sends `count` bytes, `perSecond` a second, their values drawn with `seed`;
  // returns at once.
  void Start(int count, double perSecond, unsigned seed);
  // Waits until every byte is sent.
  void Wait();

  Nanos Now() const;
  const std::vector<Nanos>& Times() const { return times_; }  // after Wait
  const std::array<std::uint64_t, 256>& Counts() const { return counts_; }
  int Sent() const { return sent_.load(); }

 private:
  void Run(int count, double perSecond, unsigned seed);
  std::vector<std::unique_ptr<test::PseudoTerminal>> lines_;
  clockid_t clock_;
  std::vector<Nanos> times_;
  std::array<std::uint64_t, 256> counts_{};
  std::atomic<int> sent_{0};
  std::thread writer_;
};

}  // namespace spectro::bench
