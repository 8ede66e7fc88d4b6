// The lines of the presentation trace that benchmarks read (SPECTRO_TRACE_FILE):
// a word and its numbers, space-separated, ended by a line feed. Both windowed
// bindings write them: "present <ns> <keys> <stamp> <pixels>" for each present
// (its time, the keys the program has read, framebufferStamp, the window
// pixels sent to the display), "key <ns>" for each key queued, "tone <ns>"
// when a tone's first samples are made. Pure, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace spectro {

inline constexpr std::string_view TRACE_PRESENT = "present";
inline constexpr std::string_view TRACE_KEY = "key";
inline constexpr std::string_view TRACE_TONE = "tone";

struct TraceLine {
  std::array<char, 128> text{};
  std::size_t length = 0;
};

// One line of `word` and `numbers` (at most six), written whole with one write.
TraceLine FormatTraceLine(std::string_view word, std::initializer_list<std::int64_t> numbers);

}  // namespace spectro
