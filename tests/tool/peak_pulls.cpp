#include "tool/peak_pulls.h"

#include <cmath>
#include <iomanip>

namespace spectro::tool::test {
namespace {

constexpr double kTwoSided95 = 1.959963984540054;

}  // namespace

void Pulls::Add(double estimate, double sigma, double truth) {
  estimates_.push_back(estimate);
  sigmas_.push_back(sigma);
  truths_.push_back(truth);
}

PullFigures Pulls::Figures() const {
  PullFigures f;
  f.count = estimates_.size();
  if (f.count == 0) return f;
  double sum = 0;
  double squares = 0;
  double inside68 = 0;
  double inside95 = 0;
  double difference = 0;
  double sigma = 0;
  for (std::size_t i = 0; i < f.count; ++i) {
    const double pull = (estimates_[i] - truths_[i]) / sigmas_[i];
    sum += pull;
    squares += pull * pull;
    inside68 += std::fabs(pull) <= 1 ? 1 : 0;
    inside95 += std::fabs(pull) <= kTwoSided95 ? 1 : 0;
    difference += estimates_[i] - truths_[i];
    sigma += sigmas_[i];
  }
  const auto n = static_cast<double>(f.count);
  f.mean = sum / n;
  f.sd = std::sqrt(std::max(squares / n - f.mean * f.mean, 0.0) * n / (n - 1));
  f.cover68 = inside68 / n;
  f.cover95 = inside95 / n;
  f.biasInSigmas = difference / sigma;
  return f;
}

std::ostream& operator<<(std::ostream& out, const PullFigures& f) {
  return out << std::fixed << std::setprecision(3) << "n " << f.count << ", pull mean " << f.mean
             << ", sd " << f.sd << ", 68% cover " << 100 * f.cover68 << "%, 95% cover "
             << 100 * f.cover95 << "%, bias " << f.biasInSigmas << " sigma";
}

}  // namespace spectro::tool::test
