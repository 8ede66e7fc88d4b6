// Seeded Poisson draws for the simulation tests and benchmarks: the same seed
// gives the same draws on every platform and compiler (std::poisson_distribution
// is free to differ between standard libraries). Not thread-safe: one source
// per thread.
#pragma once

#include <cstdint>
#include <random>

namespace spectro::test {

class PoissonDraws {
 public:
  explicit PoissonDraws(std::uint64_t seed) : engine_(seed) {}

  // A count drawn from the Poisson distribution of mean `mean` (>= 0).
  std::uint64_t Draw(double mean);

  // A uniform number in [0, 1), from the same engine.
  double Uniform();

 private:
  std::mt19937_64 engine_;
};

}  // namespace spectro::test
