// The search for peaks: a zero-area filter, the second derivative of a
// Gaussian of the expected width made to sum to zero, run over the counts.
// Over a straight background its output has mean zero whatever the level,
// so its output over its own standard deviation (from the counts, Poisson)
// is a significance: a channel where it is a local maximum of at least the
// threshold is a candidate. Windows that reach past either end of the
// spectrum are not searched. Pure.
#pragma once

#include <span>
#include <vector>

namespace spectro::tool::analysis {

struct SearchCandidate {
  double centre = 0;        // channel position x, from the filter's maximum
  double significance = 0;  // the filter's output over its standard deviation
};

// `counts`: the counts of channels 1 to N, the first at index 0 (positions
// 0 to 1). `fwhm`: the expected full width at half maximum, in channels.
std::vector<SearchCandidate> SearchPeaks(std::span<const double> counts, double fwhm,
                                         double threshold);

}  // namespace spectro::tool::analysis
