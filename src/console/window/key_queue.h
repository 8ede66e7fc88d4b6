// The keys typed and not yet read, oldest first, as the PC's keyboard buffer
// holds them. Bounded: a key that does not fit is dropped, as a full PC buffer
// drops it. Plain data; the binding keeps one, on the main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace spectro {

inline constexpr std::size_t KEY_QUEUE_CAPACITY = 64;  // key codes

struct KeyQueue {
  std::array<std::uint8_t, KEY_QUEUE_CAPACITY> codes{};
  std::size_t first = 0;  // index of the oldest code
  std::size_t count = 0;
};

inline bool KeyQueueEmpty(const KeyQueue& queue) { return queue.count == 0; }

// Queues the codes of one key, all or none, so that an extended key's 0 is never
// separated from its scan code. False when the key did not fit and was dropped.
inline bool PushKey(KeyQueue& queue, std::span<const std::uint8_t> key) {
  if (key.size() > queue.codes.size() - queue.count) return false;
  for (std::uint8_t code : key) {
    queue.codes[(queue.first + queue.count) % queue.codes.size()] = code;
    ++queue.count;
  }
  return true;
}

// The oldest code, removed from the queue. The queue must not be empty.
inline std::uint8_t PopKeyCode(KeyQueue& queue) {
  const std::uint8_t code = queue.codes[queue.first];
  queue.first = (queue.first + 1) % queue.codes.size();
  --queue.count;
  return code;
}

}  // namespace spectro
