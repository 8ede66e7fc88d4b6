// The clocks of the Win32 binding: the local time of day, a monotonic clock and
// the time of day in UTC.
// Both work whether or not the screen is open; any thread.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "console/console.h"

namespace spectro {
namespace {

constexpr int kLastSecond = 59;
constexpr std::uint64_t kMillisecondsPerSecond = 1000;

}  // namespace

int ClockSeconds() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return std::min(static_cast<int>(local.wSecond), kLastSecond);
}

// The performance counter: it never goes back, does not stop while the
// program runs and is finer than the tick count's 10 to 16 ms.
std::uint64_t MonotonicMilliseconds() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&counter) ||
      frequency.QuadPart <= 0) {
    return GetTickCount64();
  }
  const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
  const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  // In two parts, so that the product never overflows.
  return ticks / perSecond * kMillisecondsPerSecond +
         ticks % perSecond * kMillisecondsPerSecond / perSecond;
}

// FILETIME counts 100 ns ticks since 1601-01-01 UTC.
std::int64_t WallClockMilliseconds() {
  constexpr std::int64_t kTicksPerMillisecond = 10000;
  constexpr std::int64_t kMillisecondsFrom1601To1970 = 11644473600000;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return ticks / kTicksPerMillisecond - kMillisecondsFrom1601To1970;
}

}  // namespace spectro
