// The exposure of a spectrum is counted in whole seconds: the time measured
// lies within half a second of it either way. That is taken, as for any
// reading rounded to its resolution (GUM, JCGM 100:2008, F.2.2.1), as a
// rectangular distribution of half-width 0.5 s about the count: a standard
// uncertainty of 0.5 s / sqrt(3) = 0.289 s.
#pragma once

namespace spectro::tool {

inline constexpr double EXPOSURE_HALF_WIDTH_S = 0.5;
inline constexpr double SQRT_3 = 1.7320508075688772;
inline constexpr double EXPOSURE_UNCERTAINTY_S = EXPOSURE_HALF_WIDTH_S / SQRT_3;

}  // namespace spectro::tool
