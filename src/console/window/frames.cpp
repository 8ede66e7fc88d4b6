#include "console/window/frames.h"

#include <algorithm>

namespace spectro {

std::chrono::steady_clock::time_point FrameOfPresent(
    std::chrono::steady_clock::time_point lastFrame, std::chrono::steady_clock::time_point now) {
  const auto next = lastFrame + FRAME_INTERVAL;
  if (now >= next && now - next < FRAME_INTERVAL) return next;
  return now;
}

NewsFrame FrameOfNews(std::chrono::steady_clock::time_point lastFrame,
                      std::chrono::steady_clock::time_point arrival) {
  const auto next = lastFrame + FRAME_INTERVAL;
  // News from well before the last frame began missed its present for another
  // reason (the flow was busy): only news of the frame's own moment moves them.
  const bool atTheFrame =
      arrival < lastFrame + FRAME_PHASE_MARGIN && arrival + FRAME_PHASE_MARGIN > lastFrame;
  if (atTheFrame) return {next + FRAME_PHASE_MARGIN, true};
  return {next, false};
}

std::chrono::steady_clock::time_point FrameDeadline(
    std::chrono::steady_clock::time_point lastFrame, std::chrono::steady_clock::time_point deadline,
    std::optional<std::chrono::steady_clock::time_point> pendingNews) {
  const auto nextFrame =
      pendingNews ? FrameOfNews(lastFrame, *pendingNews).due : lastFrame + FRAME_INTERVAL;
  return std::max(deadline, nextFrame);
}

std::chrono::steady_clock::time_point TimePointOfMilliseconds(std::uint64_t milliseconds) {
  using TimePoint = std::chrono::steady_clock::time_point;
  const auto latest =
      std::chrono::duration_cast<std::chrono::milliseconds>(TimePoint::max().time_since_epoch());
  if (milliseconds >= static_cast<std::uint64_t>(latest.count())) return TimePoint::max();
  return TimePoint(std::chrono::milliseconds(milliseconds));
}

}  // namespace spectro
