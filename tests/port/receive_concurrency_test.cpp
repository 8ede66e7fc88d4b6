// The byte logic on a thread of its own beside a main flow that reads, clears and
// increments the same words, as with the serial reader thread. Run under
// ThreadSanitizer as well, which reports any access that is not atomic.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "port/receive_logic.h"
#include "state/acquisition_state.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

constexpr std::uint8_t kClean = 0x61;

using ReceiveConcurrencyTest = StateTest;

TEST_F(ReceiveConcurrencyTest, NoCountIsLostBesideExposureIncrements) {
  constexpr int kBytes = 300000;
  constexpr int kSeconds = 60000;
  acquiring = true;

  std::array<std::uint32_t, 256> sent{};
  std::thread receiver([&sent] {
    std::uint32_t x = 12345;
    for (int i = 0; i < kBytes; ++i) {
      x = x * 1103515245u + 12345u;
      const auto b = static_cast<std::uint8_t>(x >> 24);
      ++sent[b];
      ProcessReceivedByte(kClean, b);
    }
  });
  for (int i = 0; i < kSeconds; ++i)
    AddExposureSecond();
  receiver.join();

  EXPECT_EQ(spectrum[0].load(), static_cast<std::uint16_t>(kSeconds));
  for (std::size_t b = 0; b < 256; ++b)
    ASSERT_EQ(spectrum[b + 1].load(), sent[b]) << "byte " << b;
  EXPECT_FALSE(countOverflow.load());
}

// A saturated channel must never be seen wrapped to 0, not even for a moment.
TEST_F(ReceiveConcurrencyTest, SaturatedCountIsNeverSeenTorn) {
  spectrum[200] = MAX_COUNT;
  acquiring = true;
  std::atomic<bool> finished{false};
  std::thread receiver([&finished] {
    for (int i = 0; i < 1000000; ++i)
      ProcessReceivedByte(kClean, 199);
    finished = true;
  });
  int reads = 0;
  int tornReads = 0;
  while (!finished) {
    ++reads;
    if (spectrum[200].load() != MAX_COUNT) ++tornReads;
  }
  receiver.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(tornReads, 0);
  EXPECT_TRUE(countOverflow.load());
}

// The main flow clears the spectrum while events arrive: afterwards the counts
// hold every byte that began after the clear and none that ended before it.
TEST_F(ReceiveConcurrencyTest, ClearingWhileCountingLosesOnlyWhatCameBefore) {
  acquiring = true;
  std::atomic<std::uint32_t> started{0};
  std::atomic<std::uint32_t> finished{0};
  std::atomic<bool> clearDone{false};

  std::thread receiver([&] {
    std::uint32_t afterClear = 0;
    std::uint8_t b = 0;
    while (afterClear < 50000) {
      const bool cleared = clearDone;
      started.fetch_add(1);
      ProcessReceivedByte(kClean, b++);
      finished.fetch_add(1);
      if (cleared) ++afterClear;
    }
  });
  while (finished < 20000)
    std::this_thread::yield();
  const std::uint32_t finishedBeforeClear = finished;
  ClearSpectrum();
  const std::uint32_t startedBeforeClearEnd = started;
  clearDone = true;
  receiver.join();

  std::uint32_t total = 0;
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    total += spectrum[c];
  const std::uint32_t sent = finished;
  EXPECT_LE(total, sent - finishedBeforeClear);
  EXPECT_GE(total, sent - startedBeforeClearEnd);
}

}  // namespace
}  // namespace spectro::test
