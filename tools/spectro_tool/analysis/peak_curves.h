// The fitted peaks as curves for `plot --peaks`: for each group that was
// fitted, the model (background and peaks) and the background alone, in
// counts per channel at positions across the group's span. Pure.
#pragma once

#include <vector>

#include "files/spectrum_format.h"
#include "spectro_tool/analysis/peak_analysis.h"

namespace spectro::tool::analysis {

struct CurvePoint {
  double x = 0;           // channel position
  double model = 0;       // counts per channel
  double background = 0;  // counts per channel
};

// `step`: the distance of the points in channel positions.
std::vector<std::vector<CurvePoint>> FitCurves(const PeakAnalysis& analysis, double step);

}  // namespace spectro::tool::analysis

namespace spectro::tool {

// The counts of channels 1 to 256 as the analysis takes them, the first at index 0.
std::vector<double> ChannelCounts(const SpectrumWords& words);

}  // namespace spectro::tool
