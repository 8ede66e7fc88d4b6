// The frames the windowed bindings present in: at most 60 presents a second,
// one a frame, so that a change that just missed a present is still shown
// within about 17 ms. Pure, any thread; times on the steady clock.
#pragma once

#include <chrono>
#include <cstdint>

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

// The steady clock's time point of a MonotonicMilliseconds() reading; max()
// for a reading beyond what a time point holds (a deadline of never).
std::chrono::steady_clock::time_point TimePointOfMilliseconds(std::uint64_t milliseconds);

}  // namespace spectro
