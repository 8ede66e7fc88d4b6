// The statistics of many fits of simulated spectra against their truth: for
// one quantity (area, centre or FWHM) the pulls (estimate - truth) / sigma,
// their mean and standard deviation, the share of 1-sigma and 1.96-sigma
// intervals that hold the truth, and the bias in units of the mean sigma.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace spectro::tool::test {

struct PullFigures {
  std::size_t count = 0;
  double mean = 0;
  double sd = 0;
  double cover68 = 0;  // shares, 0 to 1
  double cover95 = 0;
  double biasInSigmas = 0;  // (mean estimate - truth) / mean sigma
};

class Pulls {
 public:
  void Add(double estimate, double sigma, double truth);
  PullFigures Figures() const;

 private:
  std::vector<double> estimates_;
  std::vector<double> sigmas_;
  std::vector<double> truths_;
};

std::ostream& operator<<(std::ostream& out, const PullFigures& f);

}  // namespace spectro::tool::test
