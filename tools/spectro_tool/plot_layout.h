// Where `plot` puts things, and how counts become bar heights. Channel c's bar
// is PLOT_CHANNEL_PIXELS columns wide from ChannelLeft(c); bars stand on the
// channel axis (row PLOT_BASELINE), in rows PLOT_BASELINE - height to
// PLOT_BASELINE - 1, and reach at most PLOT_AREA_TOP. Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spectro_tool/energy_calibration.h"

namespace spectro::tool {

inline constexpr int PLOT_IMAGE_WIDTH = 860;
inline constexpr int PLOT_IMAGE_HEIGHT = 500;
inline constexpr int PLOT_CHANNEL_PIXELS = 3;
inline constexpr int PLOT_AREA_LEFT = 72;  // the first column of channel 1
inline constexpr int PLOT_AREA_TOP = 44;
inline constexpr int PLOT_AREA_HEIGHT = 400;  // rows of the tallest bar
inline constexpr int PLOT_BASELINE = PLOT_AREA_TOP + PLOT_AREA_HEIGHT;
inline constexpr int PLOT_AXIS_COLUMN = PLOT_AREA_LEFT - 1;  // the count axis
// The first row of the energy axis's ticks in a calibrated plot, below the
// channel axis's labels.
inline constexpr int PLOT_ENERGY_TICK_ROW = PLOT_BASELINE + 18;

// Colour indices of the picture, and their colours (0xRRGGBB).
enum PlotColour : std::uint8_t {
  PLOT_BACKGROUND,
  PLOT_INK,  // axes, ticks and texts
  PLOT_GRID,
  PLOT_BAR,
  PLOT_ROI_BAR,  // bars between the ROI markers
  PLOT_MARKER,
  PLOT_FIT,        // plot --peaks: the fitted peaks on their background
  PLOT_CONTINUUM,  // plot --peaks: the background under them
};
inline constexpr std::array<std::uint32_t, 8> PLOT_PALETTE = {
    0xFFFFFF, 0x000000, 0xDDDDDD, 0x2255AA, 0xDD7700, 0xCC0000, 0x119933, 0x8833AA};

int ChannelLeft(int channel);
int ChannelCentre(int channel);  // the column of a marker at the channel
// The column at channel position x (energy_calibration.h): x = 0 is where
// channel 1 starts, x = 256 where channel 256 ends.
int PositionColumn(double x);

// The count axis. Linear: from 0 to `top`, labelled every `step` counts, both
// chosen from 1, 2 and 5 times a power of ten for at most 8 steps. Logarithmic:
// from 1 at the bottom to 10^decades, at least one decade, labelled at each.
struct CountScale {
  bool logarithmic = false;
  std::uint32_t top = 1;
  std::uint32_t step = 1;
  int decades = 1;
};
CountScale ChooseScale(std::uint16_t mostCounts, bool logarithmic);

// The bar's rows: 0 for an empty channel, on either scale; at least 1 for any
// other, so that no count is invisible (a count of 1 on the log scale).
int BarHeight(std::uint16_t counts, const CountScale& scale);
// The same for a curve's counts, not whole: 0 below 1 count on the log scale.
int CurveHeight(double counts, const CountScale& scale);

// The labels of the count axis from the bottom up: the count and its height
// in rows above the baseline.
struct AxisLabel {
  std::uint32_t value = 0;
  int height = 0;
};
std::vector<AxisLabel> AxisLabels(const CountScale& scale);

// The energy axis of a calibrated plot, from E(0) to E(256): labels at the
// multiples of a step of 1, 2 or 5 times a power of ten, at most 8 steps
// across, each at the column of its energy, its text with as many decimals as
// the step needs.
struct EnergyLabel {
  double energy = 0;  // keV
  int column = 0;
  std::string text;
};
std::vector<EnergyLabel> EnergyLabels(const EnergyCalibration& calibration);

}  // namespace spectro::tool
