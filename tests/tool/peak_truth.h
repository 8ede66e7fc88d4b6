// Known truth for the peak analysis's simulation tests: a spectrum's expected
// counts from peaks of known area, centre, width and tail on a straight
// continuum, computed here on their own (the shape's density integrated
// numerically over each channel, its area normalised numerically), not with
// the analysis's closed forms; and seeded Poisson draws of it
// (support/poisson_draws.h). Runs of many draws go over several threads,
// each draw seeded by its own index, so that the results do not depend on
// the threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace spectro::tool::test {

inline constexpr int TRUTH_CHANNELS = 256;

struct TruePeak {
  double area = 0;
  double centre = 0;  // channel position x: channel c spans c - 1 to c
  double sigma = 3;
  double tail = 0;  // sigmas below the centre where the exponential tail joins; 0: none
};

struct TrueSpectrum {
  double level = 0;  // continuum counts per channel at x = 128
  double slope = 0;  // per channel
  std::vector<TruePeak> peaks;
};

// The expected counts of channels 1 to 256.
std::vector<double> ExpectedCounts(const TrueSpectrum& truth);

// The FWHM of the true shape in channels, found numerically.
double TrueFwhm(const TruePeak& peak);

// Draws `draws` spectra of `expected` (draw i from seed `seed` + i) and hands
// each to `each(i, counts)` on one of `threads` threads.
void ForEachDraw(const std::vector<double>& expected, int draws, std::uint64_t seed, int threads,
                 const std::function<void(int, const std::vector<double>&)>& each);

}  // namespace spectro::tool::test
