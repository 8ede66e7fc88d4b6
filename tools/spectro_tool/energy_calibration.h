// An energy calibration of the 256 channels, E(x) = A + B·x + C·x² in keV, as
// --calibration and --peak give it. x is the channel position counted from 0,
// as N42 and IAEA SPE files and analysis programs count it: channel c (1 to
// 256, holding the events of byte value c - 1) runs from x = c - 1 to x = c,
// so E(c - 1) is the energy where channel c starts and E(256) where the last
// one ends. A calibration rises: its energy grows from x = 0 to x = 256, and
// in doubles from each channel edge x = 0, 1, ..., 256 to the next, within the
// range of a double.
// Pure functions.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spectro::tool {

inline constexpr double CALIBRATED_END = 256;  // x at the end of channel 256

struct EnergyCalibration {
  std::array<double, 3> terms{};  // A in keV, B in keV per channel, C in keV per channel²
  std::string origin;             // how it was given, for the files' remarks
};

// E(x) in keV.
double EnergyAt(const EnergyCalibration& calibration, double x);

// The three terms as decimals that read back exactly, between `separator`s:
// "0 3 0".
std::string TermsText(const EnergyCalibration& calibration, std::string_view separator);

// The formula for people, without commas: "E = 0 + 3 x + 0 x^2 keV".
std::string FormulaText(const EnergyCalibration& calibration);

// The channel position x from 0 to 256 at which the energy is `energy`; the
// nearer end for an energy outside E(0) to E(256).
double PositionOf(const EnergyCalibration& calibration, double energy);

// A peak that --peak names: the channel as info and plot number it (1 to 256,
// a fraction allowed for a centroid) and its energy in keV. The channel's
// number stands for its middle, x = channel - 0.5.
struct CalibrationPeak {
  double channel = 0;
  double energy = 0;
};

// --calibration's "A,B" or "A,B,C". None, with the message in `error`, for
// anything else or for a calibration that does not rise.
std::optional<EnergyCalibration> ParseCoefficients(std::string_view text, std::string& error);

// --peak's "CHANNEL=KEV", the channel from 1 to 256, the energy 0 or more.
std::optional<CalibrationPeak> ParsePeak(std::string_view text, std::string& error);

// The calibration that fits the peaks by least squares: a straight line for
// two peaks, a parabola for three or more. None, with the message, when the
// peaks lie in too few channels or the fit does not rise.
std::optional<EnergyCalibration> FitPeaks(const std::vector<CalibrationPeak>& peaks,
                                          std::string& error);

// The calibration of a command line once all its options are read: the one
// of --calibration, or the fit of the --peak pairs into `calibration`. False,
// with the message, for both at once, a single peak, or a fit that fails.
bool SettleCalibration(const std::vector<CalibrationPeak>& peaks,
                       std::optional<EnergyCalibration>& calibration, std::string& error);

}  // namespace spectro::tool
