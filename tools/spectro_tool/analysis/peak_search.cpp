#include "spectro_tool/analysis/peak_search.h"

#include <cmath>

namespace spectro::tool::analysis {
namespace {

constexpr double kSigmaPerFwhm = 1.0 / 2.3548200450309493;
constexpr double kKernelSigmas = 3.0;  // the filter's half-width
constexpr double kChannelMiddle = 0.5;

// The zero-area kernel, index 0 at -half.
std::vector<double> Kernel(double fwhm, int& half) {
  const double sigma = fwhm * kSigmaPerFwhm;
  half = static_cast<int>(std::ceil(kKernelSigmas * sigma));
  std::vector<double> kernel;
  double sum = 0;
  for (int j = -half; j <= half; ++j) {
    const double u = j / sigma;
    kernel.push_back((1 - u * u) * std::exp(-0.5 * u * u));
    sum += kernel.back();
  }
  for (double& w : kernel)
    w -= sum / static_cast<double>(kernel.size());
  return kernel;
}

}  // namespace

std::vector<SearchCandidate> SearchPeaks(std::span<const double> counts, double fwhm,
                                         double threshold) {
  int half = 0;
  const std::vector<double> kernel = Kernel(fwhm, half);
  const int n = static_cast<int>(counts.size());
  std::vector<double> response(counts.size(), 0.0);
  std::vector<double> z(counts.size(), 0.0);
  for (int i = half; i + half < n; ++i) {
    double r = 0;
    double variance = 0;
    for (int j = -half; j <= half; ++j) {
      const double w = kernel[static_cast<std::size_t>(j + half)];
      const double c = counts[static_cast<std::size_t>(i + j)];
      r += w * c;
      variance += w * w * c;
    }
    response[static_cast<std::size_t>(i)] = r;
    z[static_cast<std::size_t>(i)] = variance > 0 ? r / std::sqrt(variance) : 0;
  }
  std::vector<SearchCandidate> found;
  for (int i = half + 1; i + half + 1 < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (z[at] < threshold || z[at] < z[at - 1] || z[at] <= z[at + 1]) continue;
    // The maximum of the parabola through the response around it.
    const double left = response[at - 1];
    const double middle = response[at];
    const double right = response[at + 1];
    const double curvature = left - 2 * middle + right;
    double shift = curvature < 0 ? 0.5 * (left - right) / curvature : 0;
    if (std::fabs(shift) > 0.5) shift = 0;
    found.push_back(SearchCandidate{i + kChannelMiddle + shift, z[at]});
  }
  return found;
}

}  // namespace spectro::tool::analysis
