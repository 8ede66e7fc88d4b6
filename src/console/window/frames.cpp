#include "console/window/frames.h"

namespace spectro {

std::chrono::steady_clock::time_point FrameOfPresent(
    std::chrono::steady_clock::time_point lastFrame, std::chrono::steady_clock::time_point now) {
  const auto next = lastFrame + FRAME_INTERVAL;
  if (now >= next && now - next < FRAME_INTERVAL) return next;
  return now;
}

std::chrono::steady_clock::time_point TimePointOfMilliseconds(std::uint64_t milliseconds) {
  using TimePoint = std::chrono::steady_clock::time_point;
  const auto latest =
      std::chrono::duration_cast<std::chrono::milliseconds>(TimePoint::max().time_since_epoch());
  if (milliseconds >= static_cast<std::uint64_t>(latest.count())) return TimePoint::max();
  return TimePoint(std::chrono::milliseconds(milliseconds));
}

}  // namespace spectro
