// The shape of a peak of this instrument: a Gaussian core of standard
// deviation `sigma` (channels) around the position `centre`, with a
// low-energy exponential tail that joins the Gaussian `tail` standard
// deviations below the centre, where value and slope are continuous:
//   s(t) = exp(-t^2 / 2)              for t >= -tail
//   s(t) = exp(tail * t + tail^2 / 2)  for t <  -tail,     t = (x - centre) / sigma.
// No tail (tail = 0 here, "none") is the plain Gaussian. The shape has unit
// area; the counts it puts into channel c are its integral over the channel's
// span, x from c - 1 to c (energy_calibration.h counts x that way). Pure.
#pragma once

namespace spectro::tool::analysis {

struct PeakShape {
  double centre = 0;  // channel position x of the maximum
  double sigma = 1;   // channels
  double tail = 0;    // where the tail joins, in sigmas below the centre; 0: no tail
};

// The share of the peak's area between positions `from` and `to`.
double ShareBetween(const PeakShape& shape, double from, double to);

// The shape's value per channel at x, for unit area (a density in x).
double DensityAt(const PeakShape& shape, double x);

// The full width at half maximum in channels: 2.3548 sigma while the
// half-maximum on the low side lies in the Gaussian (tail >= 1.1774 or no
// tail), wider once it lies in the tail.
double FullWidthAtHalfMaximum(double sigma, double tail);

// The share of the area that lies in the tail, below centre - tail * sigma.
double TailShare(double tail);

}  // namespace spectro::tool::analysis
