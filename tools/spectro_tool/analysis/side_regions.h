// The background under a region of interest estimated from side regions:
// `left` channels just below the ROI (A - left to A - 1) and `right` channels
// just above it (B + 1 to B + right), channels numbered 1 to 256 as `info`
// numbers them. With L = B - A + 1 channels in the ROI and n1, n2 the counts of
// the side regions:
//  - flat: the mean count a channel of the side regions, scaled to the ROI:
//      z = L (n1 + n2) / (left + right)
//  - linear: the straight line through the mean count a channel of each side
//    region, taken at the middle of that region, summed over the ROI:
//      z = L ((1 - f) n1 / left + f n2 / right),
//      f = (xc - x1) / (x2 - x1), xc, x1, x2 the middles of the ROI and sides.
//    For sides of equal width both give the same z.
// Both are linear in the counts, z = c1 n1 + c2 n2, so with Poisson counts
// u^2(z) = c1^2 n1 + c2^2 n2. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/spectrum_format.h"
#include "spectro_tool/analysis/net_rate.h"
#include "spectro_tool/roi.h"

namespace spectro::tool {

enum class Continuum : std::uint8_t { Flat, Linear };

struct SideRegions {
  int left = 0;   // channels
  int right = 0;  // channels
  Continuum continuum = Continuum::Linear;
};

struct ContinuumEstimate {
  std::uint32_t leftCounts = 0;
  std::uint32_t rightCounts = 0;
  double counts = 0;    // z, in the ROI
  double variance = 0;  // u^2(z)
};

// "L,R" or "W" (the same width on both sides), each 0 to 255 channels, in
// decimal digits; at least one side above 0. None, with the reason, otherwise.
std::optional<SideRegions> ParseSides(std::string_view text, std::string& error);

// Whether the side regions fit the ROI in channels 1 to 256 and suit the
// continuum (linear needs both sides); false with the reason.
bool CheckSides(const Roi& roi, const SideRegions& sides, std::string& error);

// The estimate from `words` (channels 1 to 256); the sides fit (CheckSides).
ContinuumEstimate EstimateContinuum(const SpectrumWords& words, const Roi& roi,
                                    const SideRegions& sides);

// One measurement's part of the net rate (net_rate.h): the ROI's counts, the
// continuum of the side regions if any (also put into `continuum`), and the
// exposure with the uncertainty of its whole seconds.
RegionMeasurement MeasureRegion(const SpectrumWords& words, const Roi& roi,
                                const std::optional<SideRegions>& sides,
                                std::optional<ContinuumEstimate>& continuum);

}  // namespace spectro::tool
