// The SDL binding's wait for news, in its own window under a private X server:
// what ends a WaitForNews, and the frames it keeps. Real time, as the
// platform's waits are; the bounds only tell what ended a wait and which frame
// it waited for, never how soon.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "console/console.h"
#include "console/sdl/sdl_console.h"
#include "console/sdl/sdl_internal.h"
#include "console/window/frames.h"
#include "support/x_server.h"

namespace spectro {
namespace {

using namespace std::chrono_literals;
using sdl::Clock;

constexpr std::uint64_t kNone = UINT64_MAX;
// A deadline no wait here reaches unless nothing else ends it.
constexpr std::uint64_t kFarDeadlineMs = 60'000;
// How long the other thread lets the main thread get into its wait.
constexpr auto kIntoTheWait = 100ms;
// Longer than a frame: the next present begins a frame of its own.
constexpr auto kPause = 50ms;

std::uint64_t FarDeadline() { return MonotonicMilliseconds() + kFarDeadlineMs; }

// One X server and window for the suite; the news of one test is taken before
// the next.
class SdlWaitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    x_ = std::make_unique<test::XServer>();
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SPECTRO_TRACE_FILE");
    started_ = StartGraphics() == 0;
  }
  static void TearDownTestSuite() {
    CloseGraphics();
    x_.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(started_) << GraphicsErrorText(1);
    WaitForNews(0, kNone);  // takes news left over
    std::this_thread::sleep_for(kPause);
  }

  // Draws and presents a change; the frame it began.
  static Clock::time_point Present(Colour colour) {
    FillBox(0, 0, 9, 9, SOLID_FILL, colour);
    PresentDue();
    return sdl::lastFrameStart.load();
  }

 private:
  static inline std::unique_ptr<test::XServer> x_;
  static inline bool started_ = false;
};

TEST_F(SdlWaitTest, NewsFromAnotherThreadEndsItAtTheFrameAfterTheLastPresent) {
  const Clock::time_point frame = Present(YELLOW);
  std::thread reader([] {
    std::this_thread::sleep_for(kIntoTheWait);
    WakeMainFlow();
  });
  const std::uint64_t deadline = FarDeadline();
  WaitForNews(deadline, kNone);
  reader.join();
  EXPECT_GE(Clock::now(), frame + FRAME_INTERVAL);
  EXPECT_LT(MonotonicMilliseconds(), deadline);
  // Taken by the wait it ended: only the deadline ends the next one.
  const std::uint64_t soon = MonotonicMilliseconds() + 100;
  WaitForNews(soon, kNone);
  EXPECT_GE(MonotonicMilliseconds(), soon);
}

// The frame a present after news begins: the frame `due` stands for when the
// present came within a frame of it (a thread held up longer begins a frame of
// its own).
void ExpectFrame(Clock::time_point due, Clock::time_point presented) {
  if (presented < due + FRAME_INTERVAL) {
    EXPECT_EQ(sdl::lastFrameStart.load(), due);
  }
}

// Waits for the news of WakeMainFlow called now, redraws and presents as the
// acquisition monitor does; the times around the call and the wait's end.
struct NewsTimes {
  Clock::time_point before, after, ended, presented;
};
NewsTimes NewsAndRedraw(Colour colour) {
  NewsTimes times;
  times.before = Clock::now();
  WakeMainFlow();
  times.after = Clock::now();
  WaitForNews(FarDeadline(), kNone);
  times.ended = Clock::now();
  FillBox(0, 0, 9, 9, SOLID_FILL, colour);
  ShowChanges();
  times.presented = Clock::now();
  return times;
}

// News that came just as the last present's frame began waits the margin
// longer, and the frames after it keep to the later time; news later in the
// frame does not move them. The news comes at some time between `before` and
// `after`: a thread held up around the call may have put it either side of
// the margin, and only a time on one side tells what must happen.
TEST_F(SdlWaitTest, NewsJustAsTheFrameBeganMovesTheFrames) {
  const Clock::time_point frame = Present(LIGHT_GREEN);
  const NewsTimes first = NewsAndRedraw(LIGHT_RED);
  Clock::time_point due = frame + FRAME_INTERVAL;
  if (first.after < frame + FRAME_PHASE_MARGIN) {
    due += FRAME_PHASE_MARGIN;
  } else if (first.before < frame + FRAME_PHASE_MARGIN) {
    GTEST_SKIP() << "the news came as the margin ended";
  }
  EXPECT_GE(first.ended, due);
  ExpectFrame(due, first.presented);

  const Clock::time_point next = sdl::lastFrameStart.load();
  std::this_thread::sleep_for(FRAME_INTERVAL / 2);
  const NewsTimes second = NewsAndRedraw(LIGHT_BLUE);
  if (second.before >= next + FRAME_PHASE_MARGIN && second.after < next + FRAME_INTERVAL) {
    EXPECT_GE(second.ended, next + FRAME_INTERVAL);
    ExpectFrame(next + FRAME_INTERVAL, second.presented);
  }
}

TEST_F(SdlWaitTest, AFrameDeadlineWhilePresentsFollowIsMetAtTheNextFrame) {
  const Clock::time_point frame = Present(LIGHT_GREEN);
  WaitForNews(FarDeadline(), MonotonicMilliseconds());  // due already
  EXPECT_GE(Clock::now(), frame + FRAME_INTERVAL);
  // A change drawn meanwhile is presented at that frame, and the deadline
  // then waits for the frame after it.
  const Clock::time_point next = Present(LIGHT_RED);
  FillBox(0, 0, 9, 9, SOLID_FILL, LIGHT_BLUE);
  WaitForNews(FarDeadline(), MonotonicMilliseconds());
  EXPECT_GT(sdl::lastFrameStart.load(), next);
  EXPECT_GE(Clock::now(), sdl::lastFrameStart.load() + FRAME_INTERVAL);
}

TEST_F(SdlWaitTest, TheDeadlineEndsItAndAPendingChangeIsPresentedMeanwhile) {
  const Clock::time_point before = Present(LIGHT_GREEN);
  FillBox(0, 0, 9, 9, SOLID_FILL, LIGHT_RED);  // due a frame after that present
  const std::uint64_t deadline = MonotonicMilliseconds() + 500;
  WaitForNews(deadline, kNone);
  EXPECT_GE(MonotonicMilliseconds(), deadline);
  // Presented when it was due, not only when the deadline ended the wait.
  EXPECT_GT(sdl::lastFrameStart.load(), before);
  EXPECT_LT(sdl::lastFrameStart.load(), Clock::time_point(std::chrono::milliseconds(deadline)));
  EXPECT_EQ(sdl::NextPresentDue(), Clock::time_point::max());
}

}  // namespace
}  // namespace spectro
