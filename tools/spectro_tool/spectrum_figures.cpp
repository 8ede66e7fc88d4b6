#include "spectro_tool/spectrum_figures.h"

namespace spectro::tool {

std::uint32_t SumChannels(const SpectrumWords& words, Roi roi) {
  std::uint32_t sum = 0;
  for (int channel = roi.first; channel <= roi.last; ++channel)
    sum += words[static_cast<std::size_t>(channel)];
  return sum;
}

SpectrumFigures ComputeFigures(const SpectrumWords& words, std::optional<Roi> roi) {
  SpectrumFigures figures;
  figures.exposure = words[EXPOSURE_WORD];
  figures.totalCounts = SumChannels(words, Roi{FIRST_CHANNEL, LAST_CHANNEL});
  if (figures.exposure > 0) {
    figures.countsPerSecond =
        static_cast<double>(figures.totalCounts) / static_cast<double>(figures.exposure);
  }
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    const std::uint16_t counts = words[static_cast<std::size_t>(channel)];
    if (counts > figures.peakCounts) {
      figures.peakCounts = counts;
      figures.peakChannel = channel;
    }
  }
  figures.roi = roi;
  if (roi) figures.roiSum = SumChannels(words, *roi);
  return figures;
}

}  // namespace spectro::tool
