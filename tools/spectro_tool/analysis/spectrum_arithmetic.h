// Sums of spectra and a background subtraction that keep the statistics.
// Channels are numbered 1 to 256; word 0 is the exposure in seconds. A channel
// at 65535, the most a channel counts, may have overflowed in the instrument
// (saturated): its count is no count, so neither operation takes it.
// Pure functions.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "files/spectrum_format.h"

namespace spectro::tool {

inline constexpr std::uint16_t SATURATED_COUNT = 0xFFFF;

// Channel by channel and the exposures added. None, with the reason in
// `error`, when a sum passes 65535: "channel 57: the counts add up to 70012,
// more than a channel holds (65535)", or the exposures do. Saturated channels
// are the caller's to refuse first (analysis_inputs.h).
std::optional<SpectrumWords> SumSpectra(std::span<const SpectrumWords> spectra, std::string& error);

// The gross spectrum less the background scaled by exposure, channel by
// channel: N = G - r B, u^2(N) = G + r^2 B, r = t_gross / t_background. The
// exposures are whole seconds, each with the standard uncertainty u(t) of
// EXPOSURE_UNCERTAINTY_S; r has u_rel^2(r) = u_rel^2(t_g) + u_rel^2(t_b), an
// uncertainty common to all channels, which u(N) leaves out.
struct SubtractedSpectrum {
  SpectrumWords gross{};
  SpectrumWords background{};
  double scale = 0;                                  // r
  double scaleUncertainty = 0;                       // u(r)
  std::array<double, SPECTRUM_WORDS> net{};          // [0] unused
  std::array<double, SPECTRUM_WORDS> uncertainty{};  // u(N), [0] unused
};

// The background's exposure must be above 0.
SubtractedSpectrum SubtractBackground(const SpectrumWords& gross, const SpectrumWords& background);

}  // namespace spectro::tool
