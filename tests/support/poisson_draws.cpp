#include "support/poisson_draws.h"

#include <cmath>

namespace spectro::test {
namespace {

// Below this mean the product of uniforms is fast enough and exact.
constexpr double kRejectionFrom = 10.0;

}  // namespace

double PoissonDraws::Uniform() {
  // 53 random bits, so that the result is exactly representable and below 1.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

std::uint64_t PoissonDraws::Draw(double mean) {
  if (mean <= 0.0) return 0;
  if (mean < kRejectionFrom) {
    // Knuth: count uniforms until their product falls below exp(-mean).
    const double limit = std::exp(-mean);
    std::uint64_t k = 0;
    double product = Uniform();
    while (product > limit) {
      ++k;
      product *= Uniform();
    }
    return k;
  }
  // Hörmann's transformed rejection with squeeze (PTRS), W. Hörmann, "The
  // transformed rejection method for generating Poisson random variables",
  // Insurance: Mathematics and Economics 12 (1993) 39-45.
  const double root = std::sqrt(mean);
  const double logMean = std::log(mean);
  const double b = 0.931 + 2.53 * root;
  const double a = -0.059 + 0.02483 * b;
  const double inverseAlpha = 1.1239 + 1.1328 / (b - 3.4);
  const double vr = 0.9277 - 3.6224 / (b - 2.0);
  for (;;) {
    const double u = Uniform() - 0.5;
    const double v = Uniform();
    const double us = 0.5 - std::fabs(u);
    const double k = std::floor((2.0 * a / us + b) * u + mean + 0.43);
    if (us >= 0.07 && v <= vr) return static_cast<std::uint64_t>(k);
    if (k < 0.0 || (us < 0.013 && v > us)) continue;
    if (std::log(v) + std::log(inverseAlpha) - std::log(a / (us * us) + b) <=
        -mean + k * logMean - std::lgamma(k + 1.0))
      return static_cast<std::uint64_t>(k);
  }
}

}  // namespace spectro::test
