#include "console/window/key_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace spectro {
namespace {

constexpr std::array<std::uint8_t, 1> kLetter = {'a'};
constexpr std::array<std::uint8_t, 2> kF1 = {0, 0x3B};

std::vector<std::uint8_t> Drain(KeyQueue& queue) {
  std::vector<std::uint8_t> codes;
  while (!KeyQueueEmpty(queue))
    codes.push_back(PopKeyCode(queue));
  return codes;
}

TEST(KeyQueueTest, GivesTheCodesOldestFirst) {
  KeyQueue queue;
  EXPECT_TRUE(PushKey(queue, kLetter));
  EXPECT_TRUE(PushKey(queue, kF1));
  EXPECT_EQ(Drain(queue), (std::vector<std::uint8_t>{'a', 0, 0x3B}));
}

TEST(KeyQueueTest, DropsTheKeysThatComeWhenFull) {
  KeyQueue queue;
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < KEY_QUEUE_CAPACITY; ++i) {
    const std::array<std::uint8_t, 1> key = {static_cast<std::uint8_t>(i)};
    ASSERT_TRUE(PushKey(queue, key));
    expected.push_back(key[0]);
  }
  EXPECT_FALSE(PushKey(queue, kLetter));
  EXPECT_EQ(Drain(queue), expected) << "the oldest keys are kept, the new one dropped";
}

TEST(KeyQueueTest, NeverSplitsAnExtendedKey) {
  KeyQueue queue;
  for (std::size_t i = 0; i + 1 < KEY_QUEUE_CAPACITY; ++i)
    ASSERT_TRUE(PushKey(queue, kLetter));
  EXPECT_FALSE(PushKey(queue, kF1)) << "one free place: no room for 0 and its scan code";
  EXPECT_TRUE(PushKey(queue, kLetter));
  const std::vector<std::uint8_t> codes = Drain(queue);
  EXPECT_EQ(codes.size(), KEY_QUEUE_CAPACITY);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 0);
}

TEST(KeyQueueTest, KeepsTheOrderAcrossTheEndOfItsStorage) {
  KeyQueue queue;
  for (std::size_t i = 0; i + 1 < KEY_QUEUE_CAPACITY; ++i) {
    ASSERT_TRUE(PushKey(queue, kLetter));
    PopKeyCode(queue);
  }
  ASSERT_TRUE(PushKey(queue, kF1));  // its two codes lie at the last and the first place
  ASSERT_TRUE(PushKey(queue, kLetter));
  EXPECT_EQ(Drain(queue), (std::vector<std::uint8_t>{0, 0x3B, 'a'}));
}

}  // namespace
}  // namespace spectro
