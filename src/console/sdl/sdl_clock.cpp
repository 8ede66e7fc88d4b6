// The clocks of the SDL binding: the local time of day, a monotonic clock and
// the time of day in UTC.
// Both work whether or not the screen is open.
#include <algorithm>
#include <chrono>
#include <ctime>

#include "console/console.h"

namespace spectro {
namespace {

constexpr int kLastSecond = 59;  // a leap second counts as the 59th

}  // namespace

int ClockSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return std::min(local.tm_sec, kLastSecond);
}

std::uint64_t MonotonicMilliseconds() {
  const auto sinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceOrigin).count());
}

std::int64_t WallClockMilliseconds() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

}  // namespace spectro
