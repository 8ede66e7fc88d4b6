// Peak analysis of a whole spectrum: the search (peak_search.h), the peaks
// put into groups that overlap, each group fitted (peak_fit.h) with plain
// Gaussians and, unless told otherwise, with a tail as well; the tail is kept
// when the likelihood ratio says the counts support it (2 ln(L_tail / L_plain)
// at least TAIL_TEST_LIMIT, the 95 % point of chi-square with one degree of
// freedom). A peak that the search found is reported when its fitted net
// area is at least `threshold` times its uncertainty; a peak asked for at a
// given channel (`centres`) always is. Channels at 65535, saturated, are
// flagged and left out of every fit. What cannot be answered is refused
// with the reason, never given as a number. Pure.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "spectro_tool/analysis/peak_fit.h"

namespace spectro::tool::analysis {

inline constexpr double TAIL_TEST_LIMIT = 3.841458820694124;
inline constexpr double SMALLEST_FWHM = 1.5;  // channels: a narrower peak is not resolved
inline constexpr double SATURATED_COUNT = 65535;
inline constexpr double DEFAULT_THRESHOLD = 3.3;
// A group whose fitted FWHM is less certain than this share of itself is
// fitted again with the expected FWHM (and the tail given, or none).
inline constexpr double WIDTH_DETERMINED = 0.03;
inline constexpr double DEFAULT_SEARCH_FWHM = 7.0;  // channels
// The background under a peak is counted within this many FWHM of its centre.
inline constexpr double BACKGROUND_HALF_WIDTH = 1.5;

struct AnalysisSettings {
  double threshold = DEFAULT_THRESHOLD;
  double searchFwhm = DEFAULT_SEARCH_FWHM;
  TailMode tailMode = TailMode::Free;  // Free: tested; None; Fixed: `tail`
  double tail = 0;
  std::vector<double> centres;  // channel positions x asked for, besides the search's
  FitMethod method = FitMethod::PoissonLikelihood;
};

struct PeakResult {
  int group = 0;       // index into PeakAnalysis::groups
  bool asked = false;  // given in `centres`, not found by the search
  double centre = 0;   // channel position x; channel number is x + 0.5
  double centreSigma = 0;
  double fwhm = 0;  // channels
  double fwhmSigma = 0;
  double area = 0;  // net counts
  double areaSigma = 0;
  double background = 0;  // counts under the peak, within BACKGROUND_HALF_WIDTH FWHM
  double backgroundSigma = 0;
  double significance = 0;  // area / areaSigma
  double tail = 0;          // 0: none
  double tailSigma = 0;     // 0 for none or a fixed tail
  bool widthFixed = false;  // the expected FWHM, not measured: fwhmSigma is 0
  std::string refusal;      // not empty: why no figures are given
};

struct GroupResult {
  int firstChannel = 0;  // channels numbered 1 to 256
  int lastChannel = 0;
  std::vector<int> saturated;  // channels of the span left out
  FitRequest request;          // the fit that holds
  FitResult fit;
  bool tailed = false;
  bool widthFixed = false;
  double tailStatistic = 0;  // 2 ln(L_tail / L_plain), when tested
  std::string refusal;
};

struct PeakAnalysis {
  std::vector<GroupResult> groups;
  std::vector<PeakResult> peaks;  // by centre
  std::vector<int> saturated;     // every channel at 65535
};

// `counts`: channels 1 to N, the first at index 0.
PeakAnalysis AnalysePeaks(std::span<const double> counts, const AnalysisSettings& settings);

// The fit of peaks at the given positions only, without the search and
// without a significance cut: what AnalysePeaks does for `centres`.
PeakAnalysis FitPeaksAt(std::span<const double> counts, const std::vector<double>& centres,
                        const AnalysisSettings& settings);

}  // namespace spectro::tool::analysis
