#include "spectrum_shape.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

struct Peak {
  double centre;  // byte value
  double width;   // standard deviation of the Gaussian core
  double height;
};

constexpr std::array<Peak, 3> kPeaks = {{{112.0, 3.0, 1.0}, {150.0, 3.5, 0.6}, {204.0, 4.0, 1.3}}};
constexpr double kTailShare = 0.25;   // low-energy tail relative to the peak height
constexpr double kTailLength = 10.0;  // channels
constexpr double kContinuumStart = 0.35;
constexpr double kContinuumFall = 50.0;  // channels
constexpr double kContinuumFloor = 0.015;
constexpr double kOverflowBin = 0.4;  // everything above the range lands in the last channel
constexpr std::uint16_t kLargestDataWord = 0xFFFE;  // 0xFFFF would end a read-out

}  // namespace

std::array<double, CHANNELS> SpectrumShape() {
  std::array<double, CHANNELS> shape{};
  for (int c = 0; c < CHANNELS; ++c) {
    const double x = c;
    double w = kContinuumStart * std::exp(-x / kContinuumFall) + kContinuumFloor;
    for (const Peak& p : kPeaks) {
      const double d = (x - p.centre) / p.width;
      w += p.height * std::exp(-0.5 * d * d);
      if (x < p.centre) w += p.height * kTailShare * std::exp((x - p.centre) / kTailLength);
    }
    shape[static_cast<std::size_t>(c)] = w;
  }
  shape[CHANNELS - 1] += kOverflowBin;
  return shape;
}

EventSource::EventSource(std::uint64_t seed, double rate) : random_(seed), rate_(rate) {
  const auto shape = SpectrumShape();
  double sum = 0.0;
  for (std::size_t c = 0; c < shape.size(); ++c)
    cumulative_[c] = sum += shape[c];
  for (double& v : cumulative_)
    v /= sum;
}

double EventSource::Uniform() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }

std::uint8_t EventSource::NextValue() {
  const double u = Uniform();
  const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
  const auto index = std::min<std::ptrdiff_t>(it - cumulative_.begin(), CHANNELS - 1);
  return static_cast<std::uint8_t>(index);
}

double EventSource::NextInterval() { return -std::log1p(-Uniform()) / rate_; }

std::array<std::uint16_t, MEMORY_WORDS> GeneratedMemory(std::uint16_t exposure, double rate) {
  const auto shape = SpectrumShape();
  double sum = 0.0;
  for (double w : shape)
    sum += w;
  const double events = rate * exposure;
  std::array<std::uint16_t, MEMORY_WORDS> memory{};
  memory[0] = exposure;
  for (std::size_t c = 0; c < shape.size(); ++c) {
    const double count = std::round(events * shape[c] / sum);
    memory[c + 1] = static_cast<std::uint16_t>(std::min(count, double{kLargestDataWord}));
  }
  return memory;
}

}  // namespace sim
