// The frames the windowed bindings present in: at most 60 presents a second,
// one a frame, so that a change that just missed a present is still shown
// within about 17 ms. Pure, any thread; times on the steady clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace spectro {

inline constexpr auto FRAME_INTERVAL = std::chrono::microseconds(16667);  // 1/60 s

// The frame a present that begins at `now` belongs to, after a present in the
// frame that began at `lastFrame`: while presents follow each other, the next
// frame of the same run, so that the time a frame's drawing takes is not added
// to every frame and they keep 60 a second; after a pause (or a present forced
// early, a window exposed), a frame beginning at `now`. The next present of
// the run is due at the frame's start plus FRAME_INTERVAL.
std::chrono::steady_clock::time_point FrameOfPresent(
    std::chrono::steady_clock::time_point lastFrame, std::chrono::steady_clock::time_point now);

// How much later news may make the frames when it came just as the last
// present's frame began.
inline constexpr auto FRAME_PHASE_MARGIN = std::chrono::microseconds(3000);

// When news may end a wait: at the frame after the last present's, which began
// at `lastFrame`. News that first came at `arrival`, less than
// FRAME_PHASE_MARGIN after that frame began (or as little before it, having
// just missed its present), waits almost a whole frame; its frame then comes that margin
// later, and the frames after it keep to the later time (`shifted`). Bytes
// that come at a steady rate in step with the frames (the line's 120 a second
// are two a frame) so settle just before the frames rather than just after
// them, and none waits a whole frame (at most the frame less the margin);
// news at random times moves the frames now and then by a little.
struct NewsFrame {
  std::chrono::steady_clock::time_point due;
  bool shifted = false;
};
NewsFrame FrameOfNews(std::chrono::steady_clock::time_point lastFrame,
                      std::chrono::steady_clock::time_point arrival);

// When a deadline for something that is only shown or written (a second
// counted on the screen, a file kept) is met: while presents follow each other
// (the last one's frame began less than a frame before), at the next frame,
// where it shares the wake-up and the present with the news of that frame;
// otherwise at its time. So it is met at most one frame late. When news is
// pending (`pendingNews`: when the first of it came), the next frame is that
// news's (FrameOfNews), which may be a margin later.
std::chrono::steady_clock::time_point FrameDeadline(
    std::chrono::steady_clock::time_point lastFrame, std::chrono::steady_clock::time_point deadline,
    std::optional<std::chrono::steady_clock::time_point> pendingNews = std::nullopt);

// The steady clock's time point of a MonotonicMilliseconds() reading; max()
// for a reading beyond what a time point holds (a deadline of never).
std::chrono::steady_clock::time_point TimePointOfMilliseconds(std::uint64_t milliseconds);

}  // namespace spectro
