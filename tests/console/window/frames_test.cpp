#include "console/window/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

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

struct DeadlineCase {
  const char* name;
  std::chrono::microseconds deadlineAfterLastFrame;
  std::chrono::microseconds metAfterLastFrame;
};

class FrameDeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(FrameDeadlineTest, IsMetAtTheNextFrameOrAtItsTime) {
  const TimePoint met = FrameDeadline(kStart, kStart + GetParam().deadlineAfterLastFrame);
  EXPECT_EQ(met - kStart, GetParam().metAfterLastFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameDeadlineTest,
                         ::testing::Values(
                             // Within the frame after a present: at the next frame, never later.
                             DeadlineCase{"JustAfterAPresent", 1us, FRAME_INTERVAL},
                             DeadlineCase{"MidFrame", FRAME_INTERVAL / 2, FRAME_INTERVAL},
                             DeadlineCase{"AtTheFrame", FRAME_INTERVAL, FRAME_INTERVAL},
                             // Beyond the next frame: a frame that comes before it is presented
                             // first, and the deadline then counts from that one.
                             DeadlineCase{"BeyondTheNextFrame", FRAME_INTERVAL + 1ms,
                                          FRAME_INTERVAL + 1ms},
                             DeadlineCase{"LongAfter", 5s, 5s},
                             // Missed while the main flow was busy: still no later than that frame.
                             DeadlineCase{"Past", -3s, FRAME_INTERVAL}),
                         CaseName());

struct NewsCase {
  const char* name;
  std::chrono::microseconds arrivalAfterLastFrame;
  bool shifted;
};

class FrameOfNewsTest : public ::testing::TestWithParam<NewsCase> {};

TEST_P(FrameOfNewsTest, WaitsForTheNextFrameOrAMarginLater) {
  const NewsFrame frame = FrameOfNews(kStart, kStart + GetParam().arrivalAfterLastFrame);
  EXPECT_EQ(frame.shifted, GetParam().shifted);
  EXPECT_EQ(frame.due - kStart, FRAME_INTERVAL + (frame.shifted ? FRAME_PHASE_MARGIN : 0us));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameOfNewsTest,
    ::testing::Values(NewsCase{"AtTheFrame", 0us, true},
                      NewsCase{"JustWithinTheMargin", FRAME_PHASE_MARGIN - 1us, true},
                      NewsCase{"AtTheMargin", FRAME_PHASE_MARGIN, false},
                      NewsCase{"MidFrame", FRAME_INTERVAL / 2, false},
                      NewsCase{"LateInTheFrame", FRAME_INTERVAL - 1ms, false},
                      // It came as the frame began, but just missed the present.
                      NewsCase{"JustBefore", -1ms, true},
                      // The flow was busy when it came: no matter of the frames' phase.
                      NewsCase{"WellBefore", -FRAME_PHASE_MARGIN, false}),
    CaseName());

// The line's bytes, 120 a second, two a frame, at every phase to the frames:
// a model of the wait, the pass and its present, on virtual time. Once the
// frames have moved, no byte waits longer than a frame less the margin (plus
// the time from the wake-up to the present), and the frames stay at most 60 a
// second; without the shift, the bytes of the worst phase wait a whole frame.
TEST(FrameOfNewsTest, BytesInStepWithTheFramesWaitLessThanAFrame) {
  using std::chrono::microseconds;
  using std::chrono::nanoseconds;
  const nanoseconds kByteSpacing = nanoseconds(FRAME_INTERVAL) / 2;
  constexpr microseconds kWakeToPresent = 400us;  // the wake-up, the pass's drawing
  constexpr int kBytes = 1200;                    // ten seconds
  constexpr int kSettlingBytes = 12;
  const microseconds bound = FRAME_INTERVAL - FRAME_PHASE_MARGIN + kWakeToPresent;
  for (microseconds phase = -FRAME_PHASE_MARGIN; phase < FRAME_INTERVAL; phase += 250us) {
    SCOPED_TRACE("the first byte " + std::to_string(phase.count()) + " us after a present");
    TimePoint lastFrame = kStart;
    int shown = 0;  // bytes on the screen
    int presents = 0;
    microseconds worst{0};
    while (shown < kBytes) {
      const TimePoint firstNews = kStart + phase + shown * kByteSpacing;
      const NewsFrame frame = FrameOfNews(lastFrame, firstNews);
      const TimePoint wake = std::max(frame.due, firstNews);
      if (frame.shifted) lastFrame += FRAME_PHASE_MARGIN;
      const TimePoint presented = wake + kWakeToPresent;
      lastFrame = FrameOfPresent(lastFrame, presented);
      ++presents;
      // The pass draws every byte come by its wake-up.
      for (; shown < kBytes && kStart + phase + shown * kByteSpacing <= wake; ++shown) {
        const auto waited =
            std::chrono::ceil<microseconds>(presented - (kStart + phase + shown * kByteSpacing));
        if (shown >= kSettlingBytes) worst = std::max(worst, waited);
      }
    }
    EXPECT_LE(worst, bound);
    const auto span = std::chrono::duration<double>(lastFrame - kStart).count();
    EXPECT_LE(presents / span, 60.0 + 1.0 / span);
  }
}

// With news pending, the next frame is the news's: a margin later for news
// that came as the last frame began.
TEST(FrameDeadlineTest, WithNewsPendingItGoesWithTheNewsFrame) {
  const TimePoint midFrame = kStart + FRAME_INTERVAL / 2;
  EXPECT_EQ(FrameDeadline(kStart, midFrame, kStart + 1ms) - kStart,
            FRAME_INTERVAL + FRAME_PHASE_MARGIN);
  EXPECT_EQ(FrameDeadline(kStart, midFrame, midFrame) - kStart, FRAME_INTERVAL);
  const TimePoint later = kStart + 5s;
  EXPECT_EQ(FrameDeadline(kStart, later, kStart + 1ms), later);
}

TEST(FrameDeadlineTest, WithoutAPresentItIsMetAtItsTime) {
  const TimePoint deadline = kStart + 5ms;
  EXPECT_EQ(FrameDeadline(TimePoint{}, deadline), deadline);
}

}  // namespace
}  // namespace spectro
