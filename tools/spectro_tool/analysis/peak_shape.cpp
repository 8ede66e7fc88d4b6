#include "spectro_tool/analysis/peak_shape.h"

#include <cmath>
#include <numbers>

namespace spectro::tool::analysis {
namespace {

constexpr double kRootTwoPi = 2.5066282746310002;        // sqrt(2 pi)
constexpr double kHalfWidthFactor = 1.1774100225154747;  // sqrt(2 ln 2)

// The standard normal's upper tail, 1 - Phi(t), without cancellation.
double UpperTail(double t) { return 0.5 * std::erfc(t / std::numbers::sqrt2); }

// The unnormalised shape's area below t, and its whole area, for a tail.
double TailArea(double tail) { return std::exp(-0.5 * tail * tail) / tail; }
double WholeArea(double tail) { return TailArea(tail) + kRootTwoPi * (1.0 - UpperTail(tail)); }

// The share of the unit-area shape above t (in sigmas), accurate on both sides.
double ShareAbove(double t, double tail) {
  if (tail <= 0) return UpperTail(t);
  const double whole = WholeArea(tail);
  if (t >= -tail) return kRootTwoPi * UpperTail(t) / whole;
  return 1.0 - std::exp(tail * t + 0.5 * tail * tail) / tail / whole;
}

}  // namespace

double ShareBetween(const PeakShape& shape, double from, double to) {
  const double a = (from - shape.centre) / shape.sigma;
  const double b = (to - shape.centre) / shape.sigma;
  // Below the centre the shares below are the accurate ones, above it those above.
  if (b <= 0 && shape.tail > 0 && b < -shape.tail) {
    const double whole = WholeArea(shape.tail);
    const double half = 0.5 * shape.tail * shape.tail;
    return (std::exp(shape.tail * b + half) - std::exp(shape.tail * a + half)) / shape.tail / whole;
  }
  return ShareAbove(a, shape.tail) - ShareAbove(b, shape.tail);
}

double DensityAt(const PeakShape& shape, double x) {
  const double t = (x - shape.centre) / shape.sigma;
  const double norm = shape.tail > 0 ? WholeArea(shape.tail) : kRootTwoPi;
  const double value = shape.tail > 0 && t < -shape.tail
                           ? std::exp(shape.tail * t + 0.5 * shape.tail * shape.tail)
                           : std::exp(-0.5 * t * t);
  return value / (norm * shape.sigma);
}

double FullWidthAtHalfMaximum(double sigma, double tail) {
  if (tail <= 0 || tail >= kHalfWidthFactor) return 2 * kHalfWidthFactor * sigma;
  // In the tail: tail * t + tail^2 / 2 = -ln 2.
  return sigma * (kHalfWidthFactor + (std::numbers::ln2 + 0.5 * tail * tail) / tail);
}

double TailShare(double tail) {
  if (tail <= 0) return 0;
  return TailArea(tail) / WholeArea(tail);
}

}  // namespace spectro::tool::analysis
