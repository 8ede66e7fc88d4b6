// The net count rate of a region of interest, its standard uncertainty and
// its characteristic limits (characteristic_limits.h), and any quantity
// proportional to it (an activity concentration).
//
// A measurement's part: n counts in the ROI, z the continuum under them
// (side_regions.h; 0 without side regions) with u^2(z), over an exposure t
// with the standard uncertainty u(t). The sample (gross) spectrum gives
// P_g = (n_g - z_g) / t_g; a background (blank) spectrum, if any, gives
// P_b = (n_b - z_b) / t_b, and the net rate is
//   R = P_g - P_b
//   u^2(R) = (n_g + u^2(z_g)) / t_g^2 + P_g^2 u^2(t_g) / t_g^2 + u^2(P_b)
//   u^2(P_b) = (n_b + u^2(z_b)) / t_b^2 + P_b^2 u^2(t_b) / t_b^2
// For the limits, u~^2(R~) is u^2(R) with the gross count that a true net
// rate R~ would give, n_g = t_g (R~ + P_b) + z_g (held at 0 or above), and
// P_g = R~ + P_b (ISO 11929-1:2019).
// A quantity y = w R with a relative standard uncertainty u_rel(w) has
//   u^2(y) = w^2 u^2(R) + y^2 u_rel^2(w),
//   u~^2(y~) = w^2 u~^2(y~ / w) + y~^2 u_rel^2(w).
// Currie's forms take the counting variances alone: sigma0^2 is the variance
// of the net count in the sample's exposure at a true net rate of 0, and a
// limit in counts becomes a rate by 1/t_g and then y by w.
// Pure functions.
#pragma once

#include <cstdint>
#include <optional>

#include "spectro_tool/analysis/characteristic_limits.h"

namespace spectro::tool {

struct RegionMeasurement {
  double gross = 0;                // n: the counts of the ROI
  double continuum = 0;            // z: the continuum under them
  double continuumVariance = 0;    // u^2(z)
  double exposure = 0;             // t in s, above 0
  double exposureUncertainty = 0;  // u(t) in s
};

struct NetModel {
  RegionMeasurement sample;
  std::optional<RegionMeasurement> blank;  // from a background spectrum
};

// y = factor * R.
struct Conversion {
  double factor = 1;
  double relativeUncertainty = 0;
};

enum class LimitsMethod : std::uint8_t { Iso11929, Currie };

struct LimitOptions {
  double kAlpha = DEFAULT_K;
  double kBeta = DEFAULT_K;
  LimitsMethod method = LimitsMethod::Iso11929;
};

struct Measurand {
  double value = 0;
  double uncertainty = 0;
  CharacteristicLimits limits;
  bool aboveDecisionThreshold = false;  // value > limits.decisionThreshold
};

double NetRate(const NetModel& model);
double NetRateVariance(const NetModel& model);
double NetRateTildeVariance(const NetModel& model, double trueRate);

// The net count in the sample's exposure, n_g - z_g - (t_g / t_b)(n_b - z_b),
// and its counting variance (no exposure uncertainty).
double NetCounts(const NetModel& model);
double NetCountsVariance(const NetModel& model);
// The background in the ROI in the sample's counts, z_g + (t_g / t_b)(n_b - z_b).
double BackgroundCounts(const NetModel& model);
// Currie's sigma0^2, in counts of the sample's exposure.
double CurrieNullVariance(const NetModel& model);

// y = w R with its uncertainty and limits.
Measurand Evaluate(const NetModel& model, const Conversion& conversion,
                   const LimitOptions& options);

}  // namespace spectro::tool
