// The Win32 binding's wait for news, in its own window (under Wine on the
// runner's X server): what ends a WaitForNews and what does not end it early.
// Real time, as the platform's waits are; the bounds only tell what ended a
// wait (news, a key, the deadline) and that news waited for its frame, never
// how soon.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "console/console.h"
#include "console/win32/win32_console.h"
#include "console/win32/win32_internal.h"
#include "console/window/frames.h"

namespace spectro {
namespace {

using namespace std::chrono_literals;
using win32::Clock;

// A deadline no wait here reaches unless nothing else ends it.
constexpr std::uint64_t kFarDeadlineMs = 60'000;
// No deadline of that kind.
constexpr std::uint64_t kNone = UINT64_MAX;
// A deadline many frames on.
constexpr std::uint64_t kLaterDeadlineMs = 500;
// How long the other thread lets the main thread get into its wait before
// the news; news that comes sooner is news before the wait, which ends it
// alike.
constexpr auto kIntoTheWait = 100ms;
constexpr LPARAM kF1Press = LPARAM{0x3B} << 16 | 1;  // scan code 0x3B, one press

std::uint64_t FarDeadline() { return MonotonicMilliseconds() + kFarDeadlineMs; }

// The window's screen, open for the whole suite (closing it takes Wine two
// seconds without a window manager); the news of one test is taken before
// the next.
class WaitForNewsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { started_ = StartGraphics() == 0; }
  static void TearDownTestSuite() { CloseGraphics(); }
  void SetUp() override {
    ASSERT_TRUE(started_) << GraphicsErrorText(1);
    WaitForNews(0, kNone);  // takes news left over
  }

 private:
  static inline bool started_ = false;
};

TEST_F(WaitForNewsTest, NewsFromAnotherThreadEndsItAtTheFrameAfterTheLastPresent) {
  for (const bool duringTheWait : {false, true}) {
    SCOPED_TRACE(duringTheWait ? "news during the wait" : "news before the wait");
    FillBox(0, 0, 9, 9, SOLID_FILL, YELLOW);
    PresentDue();
    const Clock::time_point frame = win32::LastFrameStart();
    std::thread reader([duringTheWait] {
      if (duringTheWait) std::this_thread::sleep_for(kIntoTheWait);
      WakeMainFlow();
    });
    if (!duringTheWait) reader.join();
    const std::uint64_t deadline = FarDeadline();
    WaitForNews(deadline, kNone);
    const Clock::time_point ended = Clock::now();
    if (reader.joinable()) reader.join();
    EXPECT_GE(ended, frame + FRAME_INTERVAL);
    EXPECT_LT(MonotonicMilliseconds(), deadline);
    EXPECT_FALSE(KeyWaiting());
  }
}

TEST_F(WaitForNewsTest, NewsIsTakenByTheWaitItEnds) {
  WakeMainFlow();
  WaitForNews(FarDeadline(), kNone);
  const std::uint64_t deadline = MonotonicMilliseconds() + kLaterDeadlineMs;
  WaitForNews(deadline, kNone);  // no news since: only the deadline ends it
  EXPECT_GE(MonotonicMilliseconds(), deadline);
}

TEST_F(WaitForNewsTest, TheDeadlineEndsItAndAPendingChangeIsPresentedMeanwhile) {
  FillBox(0, 0, 9, 9, SOLID_FILL, LIGHT_GREEN);
  PresentDue();
  const Clock::time_point before = win32::LastFrameStart();
  FillBox(0, 0, 9, 9, SOLID_FILL, LIGHT_RED);  // due a frame after that present
  const std::uint64_t deadline = MonotonicMilliseconds() + kLaterDeadlineMs;
  WaitForNews(deadline, kNone);
  EXPECT_GE(MonotonicMilliseconds(), deadline);
  // Presented when it was due, not only when the deadline ended the wait.
  EXPECT_GT(win32::LastFrameStart(), before);
  EXPECT_LT(win32::LastFrameStart(), Clock::time_point(std::chrono::milliseconds(deadline)));
  EXPECT_EQ(win32::NextPresentDue(), Clock::time_point::max());  // nothing left to show
}

// A deadline for what is only shown or written, reached while presents follow
// each other, waits for the next frame, where that frame's news would come.
TEST_F(WaitForNewsTest, AFrameDeadlineWhilePresentsFollowIsMetAtTheNextFrame) {
  FillBox(0, 0, 9, 9, SOLID_FILL, LIGHT_GREEN);
  PresentDue();
  const Clock::time_point frame = win32::LastFrameStart();
  WaitForNews(FarDeadline(), MonotonicMilliseconds());  // due already
  EXPECT_GE(Clock::now(), frame + FRAME_INTERVAL);
  // A change drawn meanwhile is presented at that frame, and the deadline
  // then waits for the frame after it.
  FillBox(0, 0, 9, 9, SOLID_FILL, LIGHT_RED);
  PresentDue();
  const Clock::time_point next = win32::LastFrameStart();
  FillBox(0, 0, 9, 9, SOLID_FILL, LIGHT_BLUE);
  WaitForNews(FarDeadline(), MonotonicMilliseconds());
  EXPECT_GT(win32::LastFrameStart(), next);
  EXPECT_GE(Clock::now(), win32::LastFrameStart() + FRAME_INTERVAL);
}

TEST_F(WaitForNewsTest, AKeyEndsIt) {
  const HWND window = win32::Window();
  SetFocus(window);
  ASSERT_EQ(GetFocus(), window);
  std::thread keyboard([window] {
    std::this_thread::sleep_for(kIntoTheWait);
    PostMessageW(window, WM_KEYDOWN, VK_F1, kF1Press);
  });
  const std::uint64_t deadline = FarDeadline();
  WaitForNews(deadline, kNone);
  keyboard.join();
  EXPECT_LT(MonotonicMilliseconds(), deadline);
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), KEY_EXTENDED);
  EXPECT_EQ(ReadKeyCode(), SCAN_F1);
}

// The request to end stays noted for the rest of the process: run alone
// (ctest runs this suite in a process of its own).
struct QuitAnswered {
  QuitCause cause;
};

[[noreturn]] void ThrowQuitAnswered(QuitCause cause) { throw QuitAnswered{cause}; }

TEST(WaitForNewsQuitTest, ARequestToEndFromAnotherThreadEndsItAndIsAnswered) {
  SetQuitHandler(ThrowQuitAnswered);
  ASSERT_EQ(StartGraphics(), 0) << GraphicsErrorText(1);
  std::thread console([] {
    std::this_thread::sleep_for(kIntoTheWait);
    win32::RequestQuit(QuitCause::Signal);  // as the console's handler thread does
  });
  const std::uint64_t deadline = FarDeadline();
  try {
    WaitForNews(deadline, kNone);
    ADD_FAILURE() << "the wait ended without answering the request";
  } catch (const QuitAnswered& answered) {
    EXPECT_EQ(answered.cause, QuitCause::Signal);
  }
  console.join();
  EXPECT_LT(MonotonicMilliseconds(), deadline);
  CloseGraphics();
}

}  // namespace
}  // namespace spectro
