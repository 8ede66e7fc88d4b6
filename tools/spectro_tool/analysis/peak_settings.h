// The values of the peak analysis's options, as the command line gives them:
//   --threshold Z   the significance a found peak needs, in standard deviations (> 0)
//   --fwhm F        the expected FWHM in channels (1.5 to 64): the search's
//                   filter, and the width of peaks whose counts do not fix it
//   --tail auto|none|K  tested for each group (auto), never, or fixed K sigmas
//                   below the centre (0.2 to 5)
//   --at CHANNEL    a peak to fit at CHANNEL (1 to 256, its middle), found or not
// Each gives false with the message in `error` for a value it does not take. Pure.
#pragma once

#include <string>
#include <string_view>

#include "spectro_tool/analysis/peak_analysis.h"

namespace spectro::tool::analysis {

bool ParseThreshold(std::string_view text, AnalysisSettings& settings, std::string& error);
bool ParseFwhm(std::string_view text, AnalysisSettings& settings, std::string& error);
bool ParseTail(std::string_view text, AnalysisSettings& settings, std::string& error);
bool ParseAt(std::string_view text, AnalysisSettings& settings, std::string& error);

}  // namespace spectro::tool::analysis
