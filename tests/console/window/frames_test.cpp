#include "console/window/frames.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/case_name.h"

namespace spectro {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

const TimePoint kStart = TimePoint(100s);

// Presents that each come a little after they are due, as a woken thread
// does: the frames keep 60 a second, the lateness is not added up.
TEST(FramesTest, PresentsLateByLessThanAFrameKeepSixtyASecond) {
  TimePoint frame = FrameOfPresent(TimePoint{}, kStart);
  EXPECT_EQ(frame, kStart);
  for (int i = 0; i < 60; ++i) {
    const TimePoint now = frame + FRAME_INTERVAL + 3ms;
    frame = FrameOfPresent(frame, now);
    EXPECT_LE(now - frame, 3ms);  // a present shows its change within its frame
  }
  EXPECT_EQ(frame - kStart, 60 * FRAME_INTERVAL);  // a second, not 60 × 3 ms more
}

struct FrameCase {
  const char* name;
  std::chrono::microseconds sinceLastFrame;
  bool nextOfTheRun;  // else a frame beginning at the present
};

class FrameCaseTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameCaseTest, BeginsWhereItShould) {
  const TimePoint now = kStart + GetParam().sinceLastFrame;
  const TimePoint frame = FrameOfPresent(kStart, now);
  EXPECT_EQ(frame, GetParam().nextOfTheRun ? kStart + FRAME_INTERVAL : now);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameCaseTest,
                         ::testing::Values(FrameCase{"JustDue", FRAME_INTERVAL, true},
                                           FrameCase{"LateByHalfAFrame",
                                                     FRAME_INTERVAL + FRAME_INTERVAL / 2, true},
                                           // A whole frame without a present: the run is over.
                                           FrameCase{"AFrameMissed", 2 * FRAME_INTERVAL, false},
                                           FrameCase{"AfterAPause", 10s, false},
                                           // Forced early (the window exposed, a present at once).
                                           FrameCase{"Early", FRAME_INTERVAL / 2, false},
                                           FrameCase{"AtOnce", 0us, false}),
                         CaseName());

}  // namespace
}  // namespace spectro
