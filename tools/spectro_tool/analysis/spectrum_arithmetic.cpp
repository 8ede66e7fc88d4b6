#include "spectro_tool/analysis/spectrum_arithmetic.h"

#include <cmath>
#include <cstdint>

#include "spectro_tool/analysis/exposure_uncertainty.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr std::uint32_t kMostCount = 0xFFFF;

}  // namespace

std::optional<SpectrumWords> SumSpectra(std::span<const SpectrumWords> spectra,
                                        std::string& error) {
  SpectrumWords sum{};
  for (std::size_t word = 0; word < SPECTRUM_WORDS; ++word) {
    std::uint32_t total = 0;
    for (const SpectrumWords& spectrum : spectra)
      total += spectrum[word];
    if (total > kMostCount) {
      error = word == EXPOSURE_WORD
                  ? "the exposures add up to " + std::to_string(total) +
                        " s, more than a spectrum holds (65535 s)"
                  : "channel " + std::to_string(word) + ": the counts add up to " +
                        std::to_string(total) + ", more than a channel holds (65535)";
      return std::nullopt;
    }
    sum[word] = static_cast<std::uint16_t>(total);
  }
  return sum;
}

SubtractedSpectrum SubtractBackground(const SpectrumWords& gross, const SpectrumWords& background) {
  SubtractedSpectrum result;
  result.gross = gross;
  result.background = background;
  const double tg = gross[EXPOSURE_WORD];
  const double tb = background[EXPOSURE_WORD];
  result.scale = tg / tb;
  // u^2(r) = (u(t) / t_b)^2 + (r u(t) / t_b)^2, which holds at t_g = 0 too.
  result.scaleUncertainty = EXPOSURE_UNCERTAINTY_S / tb * std::hypot(1.0, result.scale);
  const double r = result.scale;
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    const auto c = static_cast<std::size_t>(channel);
    const double g = gross[c];
    const double b = background[c];
    result.net[c] = g - r * b;
    result.uncertainty[c] = std::sqrt(g + r * r * b);
  }
  return result;
}

}  // namespace spectro::tool
