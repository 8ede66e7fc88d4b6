// The figures `info` reports on a spectrum. Pure functions.
#pragma once

#include <cstdint>
#include <optional>

#include "files/spectrum_format.h"
#include "spectro_tool/roi.h"

namespace spectro::tool {

struct SpectrumFigures {
  std::uint16_t exposure = 0;             // seconds
  std::uint32_t totalCounts = 0;          // channels 1 to 256
  std::optional<double> countsPerSecond;  // none for an exposure of 0
  std::optional<int> peakChannel;         // the first channel with the most counts; none
                                          // when every channel is empty
  std::uint16_t peakCounts = 0;
  std::optional<Roi> roi;
  std::uint32_t roiSum = 0;  // channels roi->first to roi->last, both included
};

// The sum of the counts of the ROI's channels, both ends included.
std::uint32_t SumChannels(const SpectrumWords& words, Roi roi);

SpectrumFigures ComputeFigures(const SpectrumWords& words, std::optional<Roi> roi);

}  // namespace spectro::tool
