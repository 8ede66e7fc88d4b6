#include "spectro_tool/analysis/analysis_inputs.h"

#include "spectro_tool/analysis/spectrum_arithmetic.h"

namespace spectro::tool {

std::string SaturationProblem(const std::string& path, const SpectrumWords& words, Roi channels) {
  for (int channel = channels.first; channel <= channels.last; ++channel) {
    if (words[static_cast<std::size_t>(channel)] == SATURATED_COUNT) {
      return path + ": channel " + std::to_string(channel) +
             " holds 65535, the most a channel counts: it may have overflowed (saturated), so "
             "its count is no count and the spectrum is refused";
    }
  }
  return {};
}

}  // namespace spectro::tool
