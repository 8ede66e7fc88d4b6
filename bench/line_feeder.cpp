#include "line_feeder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace spectro::bench {
namespace {

constexpr Nanos kNanosPerSecond = 1'000'000'000;

timespec AsTimespec(Nanos t) {
  return {static_cast<time_t>(t / kNanosPerSecond), static_cast<long>(t % kNanosPerSecond)};
}

}  // namespace

LineFeeder::LineFeeder(int receivers, clockid_t clock) : clock_(clock) {
  for (int i = 0; i < receivers; ++i) {
    lines_.push_back(std::make_unique<test::PseudoTerminal>());
    // A receiver that stops reading loses bytes instead of holding the others up.
    const int master = lines_.back()->master();
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
}

LineFeeder::~LineFeeder() { Wait(); }

Nanos LineFeeder::Now() const {
  timespec t{};
  clock_gettime(clock_, &t);
  return Nanos{t.tv_sec} * kNanosPerSecond + t.tv_nsec;
}

void LineFeeder::Start(int count, double perSecond, unsigned seed) {
  Wait();
  times_.clear();
  times_.reserve(static_cast<std::size_t>(count));
  writer_ = std::thread([=, this] { Run(count, perSecond, seed); });
}

void LineFeeder::Wait() {
  if (writer_.joinable()) writer_.join();
}

void LineFeeder::Run(int count, double perSecond, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, 255);
  const auto interval = static_cast<Nanos>(static_cast<double>(kNanosPerSecond) / perSecond);
  // The schedule is kept on CLOCK_MONOTONIC, which clock_nanosleep can wait on.
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const Nanos first = Nanos{start.tv_sec} * kNanosPerSecond + start.tv_nsec;
  for (int n = 0; n < count; ++n) {
    const timespec due = AsTimespec(first + interval * n);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
    const auto byte = static_cast<std::uint8_t>(value(random));
    times_.push_back(Now());
    for (const auto& line : lines_) {
      // A receiver that has gone, or stopped reading, loses the byte.
      while (write(line->master(), &byte, 1) < 0 && errno == EINTR) {
      }
    }
    ++counts_[byte];
    sent_.fetch_add(1);
  }
}

}  // namespace spectro::bench
