// The characteristic limits of a measurand y (a net count, rate or activity):
// the decision threshold y* and the detection limit y#.
//
// ISO 11929-1:2019 (and IAEA AQ-48, 2017): with u~(y~) the standard
// uncertainty of the estimate of y as a function of its true value y~,
//   y* = k(1-alpha) * u~(0)
//   y# = y* + k(1-beta) * u~(y#), an implicit equation solved by iteration
//        from y# = 2 y*.
// The detection limit does not exist when u~ grows as fast as y~/k(1-beta)
// (a relative uncertainty of the calibration of 1/k(1-beta) or more).
//
// Currie (Anal. Chem. 40, 1968, 586-593), counts only, with sigma0^2 the
// variance of the net count when the true net count is 0:
//   L_C = k(1-alpha) * sigma0
//   L_D = L_C + k(1-beta) * sqrt(L_D + sigma0^2), solved in closed form;
//   with k(1-alpha) = k(1-beta) = k, L_D = k^2 + 2 L_C. For a paired blank of
//   B counts, sigma0^2 = 2B: L_C = 2.33 sqrt(B), L_D = 2.71 + 4.65 sqrt(B).
// Pure functions.
#pragma once

#include <functional>
#include <optional>

namespace spectro::tool {

inline constexpr double DEFAULT_K = 1.645;  // alpha = beta = 5 %, one-sided

struct CharacteristicLimits {
  double decisionThreshold = 0;
  std::optional<double> detectionLimit;  // none when it does not exist
};

// u~^2(y~): the variance of the estimate at the true value y~ >= 0.
using TildeVariance = std::function<double(double)>;

CharacteristicLimits IsoLimits(const TildeVariance& variance, double kAlpha, double kBeta);

// `nullVariance`: sigma0^2 in counts^2.
CharacteristicLimits CurrieLimits(double nullVariance, double kAlpha, double kBeta);

}  // namespace spectro::tool
