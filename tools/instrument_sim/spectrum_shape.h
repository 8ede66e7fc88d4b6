// The simulated instrument's spectrum: a few alpha-like peaks (a Gaussian with
// a tail towards low energy) over a low continuum, and an overflow bin in the
// last channel. Event values and times come from a seeded generator whose
// results are the same on every machine.
#pragma once

#include <array>
#include <cstdint>
#include <random>

namespace sim {

inline constexpr int CHANNELS = 256;
inline constexpr int MEMORY_WORDS = 257;  // word 0 the exposure, word c channel c

// Relative weight of each byte value 0..255 (channel value + 1).
std::array<double, CHANNELS> SpectrumShape();

class EventSource {
 public:
  EventSource(std::uint64_t seed, double rate);
  // The byte value of the next event.
  std::uint8_t NextValue();
  // Seconds from one event to the next: exponential with the mean 1 / rate.
  double NextInterval();

 private:
  double Uniform();  // [0, 1), 53 bits
  std::mt19937_64 random_;
  double rate_;
  std::array<double, CHANNELS> cumulative_{};
};

// The spectrum a generated memory holds: the shape scaled to `rate` events a
// second over `exposure` seconds, word 0 the exposure; no word is 0xFFFF.
std::array<std::uint16_t, MEMORY_WORDS> GeneratedMemory(std::uint16_t exposure, double rate);

}  // namespace sim
