#include "spectro_tool/analysis/characteristic_limits.h"

#include <cmath>

namespace spectro::tool {
namespace {

// Enough for a contraction factor k u~'(y) as close to 1 as 0.9997.
constexpr int kMostIterations = 100000;
constexpr double kRelativeTolerance = 1e-12;

}  // namespace

CharacteristicLimits IsoLimits(const TildeVariance& variance, double kAlpha, double kBeta) {
  CharacteristicLimits limits;
  limits.decisionThreshold = kAlpha * std::sqrt(variance(0.0));
  // y -> y* + k u~(y) is a contraction while k u~ grows more slowly than y,
  // so the iterates reach its one fixed point from any start.
  double y = 2.0 * limits.decisionThreshold;
  if (y <= 0.0) y = kBeta * std::sqrt(variance(0.0)) + kBeta * kBeta;
  for (int i = 0; i < kMostIterations; ++i) {
    const double next = limits.decisionThreshold + kBeta * std::sqrt(variance(y));
    if (!std::isfinite(next)) return limits;
    if (std::fabs(next - y) <= kRelativeTolerance * std::fabs(next)) {
      limits.detectionLimit = next;
      return limits;
    }
    y = next;
  }
  return limits;  // no convergence: u~ grows too fast for a detection limit
}

CharacteristicLimits CurrieLimits(double nullVariance, double kAlpha, double kBeta) {
  CharacteristicLimits limits;
  const double sigma0 = std::sqrt(nullVariance);
  const double lc = kAlpha * sigma0;
  // (L_D - L_C)^2 = kb^2 (L_D + sigma0^2): the larger root.
  const double kb2 = kBeta * kBeta;
  const double half = lc + kb2 / 2.0;
  limits.decisionThreshold = lc;
  limits.detectionLimit = half + std::sqrt(half * half - lc * lc + kb2 * nullVariance);
  return limits;
}

}  // namespace spectro::tool
