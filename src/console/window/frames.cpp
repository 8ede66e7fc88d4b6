#include "console/window/frames.h"

namespace spectro {

std::chrono::steady_clock::time_point FrameOfPresent(
    std::chrono::steady_clock::time_point lastFrame, std::chrono::steady_clock::time_point now) {
  const auto next = lastFrame + FRAME_INTERVAL;
  if (now >= next && now - next < FRAME_INTERVAL) return next;
  return now;
}

}  // namespace spectro
