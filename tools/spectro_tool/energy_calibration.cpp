#include "spectro_tool/energy_calibration.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "spectro_tool/decimal_text.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr std::size_t kMostTerms = 3;
constexpr double kChannelMiddle = 0.5;  // a channel's number stands for its middle
constexpr int kBisections = 200;        // more than enough to reach a double's precision
// The fit runs in u = x / 256, so that its sums stay near 1 whatever the channel.
constexpr double kFitScale = CALIBRATED_END;
constexpr int kLastEdge = static_cast<int>(CALIBRATED_END);

// Why the energy does not rise across the channels; empty when it does. It
// must rise in the numbers the tool computes with, not only in exact
// arithmetic: from each channel edge to the next as EnergyAt gives them, over
// a span that is itself a number (the plot's keV axis is made of these).
std::string RiseProblem(const std::array<double, 3>& terms) {
  // dE/dx = B + 2·C·x is linear in x: positive at both ends means positive between.
  const double slopeAtStart = terms[1];
  const double slopeAtEnd = terms[1] + 2 * terms[2] * CALIBRATED_END;
  if (!(slopeAtStart > 0 && slopeAtEnd > 0)) {
    return "the energy must rise from the start of channel 1 to the end of channel 256";
  }
  EnergyCalibration calibration;
  calibration.terms = terms;
  double previous = EnergyAt(calibration, 0);
  bool rises = std::isfinite(previous);
  for (int edge = 1; rises && edge <= kLastEdge; ++edge) {
    const double energy = EnergyAt(calibration, edge);
    rises = std::isfinite(energy) && energy > previous;
    previous = energy;
  }
  if (rises && std::isfinite(previous - EnergyAt(calibration, 0))) return {};
  return "the energy must rise from each channel edge to the next as a double holds it (about "
         "16 significant digits, at most 1.8e308 keV)";
}

// Solves the n x n system in place by Gaussian elimination with partial
// pivoting; false when it is singular.
template <std::size_t N>
bool Solve(std::array<std::array<double, N + 1>, N>& rows, std::size_t n,
           std::array<double, N>& solution) {
  for (std::size_t column = 0; column < n; ++column) {
    std::size_t pivot = column;
    for (std::size_t row = column + 1; row < n; ++row) {
      if (std::fabs(rows[row][column]) > std::fabs(rows[pivot][column])) pivot = row;
    }
    if (rows[pivot][column] == 0 || !std::isfinite(rows[pivot][column])) return false;
    std::swap(rows[pivot], rows[column]);
    for (std::size_t row = column + 1; row < n; ++row) {
      const double factor = rows[row][column] / rows[column][column];
      for (std::size_t k = column; k <= n; ++k)
        rows[row][k] -= factor * rows[column][k];
    }
  }
  for (std::size_t i = n; i-- > 0;) {
    double sum = rows[i][n];
    for (std::size_t k = i + 1; k < n; ++k)
      sum -= rows[i][k] * solution[k];
    solution[i] = sum / rows[i][i];
  }
  return true;
}

}  // namespace

double EnergyAt(const EnergyCalibration& calibration, double x) {
  const auto& t = calibration.terms;
  return t[0] + x * (t[1] + x * t[2]);
}

std::string TermsText(const EnergyCalibration& calibration, std::string_view separator) {
  const auto& t = calibration.terms;
  const std::string between(separator);
  return ShortestDecimal(t[0]) + between + ShortestDecimal(t[1]) + between + ShortestDecimal(t[2]);
}

std::string FormulaText(const EnergyCalibration& calibration) {
  const auto& t = calibration.terms;
  return "E = " + ShortestDecimal(t[0]) + " + " + ShortestDecimal(t[1]) + " x + " +
         ShortestDecimal(t[2]) + " x^2 keV";
}

double PositionOf(const EnergyCalibration& calibration, double energy) {
  double low = 0;
  double high = CALIBRATED_END;
  if (energy <= EnergyAt(calibration, low)) return low;
  if (energy >= EnergyAt(calibration, high)) return high;
  for (int i = 0; i < kBisections && high - low > 0; ++i) {
    const double middle = low + (high - low) / 2;
    if (middle == low || middle == high) break;
    (EnergyAt(calibration, middle) < energy ? low : high) = middle;
  }
  return low + (high - low) / 2;
}

std::optional<EnergyCalibration> ParseCoefficients(std::string_view text, std::string& error) {
  const std::string quoted = "--calibration '" + std::string(text) + "'";
  EnergyCalibration calibration;
  std::size_t count = 0;
  std::string_view rest = text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    if (count == kMostTerms || !ParseDecimal(field, calibration.terms[count])) {
      error = quoted + " is not A,B or A,B,C: two or three decimal numbers, keV at the start " +
              "of channel 1, keV per channel and keV per channel squared";
      return std::nullopt;
    }
    ++count;
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  if (count < 2) {
    error = quoted + " is not A,B or A,B,C: the gain B is missing";
    return std::nullopt;
  }
  if (const std::string problem = RiseProblem(calibration.terms); !problem.empty()) {
    error = quoted + ": " + problem;
    return std::nullopt;
  }
  calibration.origin = "given as --calibration " + std::string(text);
  return calibration;
}

std::optional<CalibrationPeak> ParsePeak(std::string_view text, std::string& error) {
  const std::string quoted = "--peak '" + std::string(text) + "'";
  const std::size_t equals = text.find('=');
  CalibrationPeak peak;
  if (equals == std::string_view::npos || !ParseDecimal(text.substr(0, equals), peak.channel) ||
      !ParseDecimal(text.substr(equals + 1), peak.energy)) {
    error = quoted + " is not CHANNEL=KEV, a channel and its energy in keV as decimal numbers";
    return std::nullopt;
  }
  if (peak.channel < FIRST_CHANNEL || peak.channel > LAST_CHANNEL) {
    error = quoted + ": channels run from 1 to 256";
    return std::nullopt;
  }
  if (peak.energy < 0) {
    error = quoted + ": the energy is negative";
    return std::nullopt;
  }
  return peak;
}

std::optional<EnergyCalibration> FitPeaks(const std::vector<CalibrationPeak>& peaks,
                                          std::string& error) {
  const std::size_t terms = peaks.size() >= kMostTerms ? kMostTerms : 2;
  std::set<double> channels;
  for (const CalibrationPeak& peak : peaks)
    channels.insert(peak.channel);
  if (peaks.size() < 2 || channels.size() < terms) {
    error = terms == 2 ? "--peak: two peaks in two different channels are needed for a line"
                       : "--peak: three or more peaks need three different channels for a "
                         "parabola";
    return std::nullopt;
  }
  // The normal equations of E = a + b·u + c·u², u = x / 256.
  std::array<std::array<double, kMostTerms + 1>, kMostTerms> rows{};
  for (const CalibrationPeak& peak : peaks) {
    const double u = (peak.channel - kChannelMiddle) / kFitScale;
    std::array<double, kMostTerms> powers = {1, u, u * u};
    for (std::size_t i = 0; i < terms; ++i) {
      for (std::size_t k = 0; k < terms; ++k)
        rows[i][k] += powers[i] * powers[k];
      rows[i][terms] += powers[i] * peak.energy;
    }
  }
  std::array<double, kMostTerms> fitted{};
  if (!Solve<kMostTerms>(rows, terms, fitted)) {
    error = "--peak: the peaks give no fit";
    return std::nullopt;
  }
  EnergyCalibration calibration;
  calibration.terms = {fitted[0], fitted[1] / kFitScale, fitted[2] / (kFitScale * kFitScale)};
  if (const std::string problem = RiseProblem(calibration.terms); !problem.empty()) {
    error = "--peak: the fit of the peaks falls somewhere; " + problem +
            " (are the peaks' channels and energies in the same order?)";
    return std::nullopt;
  }
  calibration.origin = "fitted to the peaks";
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    calibration.origin += (i == 0 ? " " : ", ") + ShortestDecimal(peaks[i].channel) + "=" +
                          ShortestDecimal(peaks[i].energy) + " keV";
  }
  return calibration;
}

bool SettleCalibration(const std::vector<CalibrationPeak>& peaks,
                       std::optional<EnergyCalibration>& calibration, std::string& error) {
  if (peaks.empty()) return true;
  if (calibration) {
    error = "--calibration and --peak both give the calibration: give one of them";
    return false;
  }
  if (peaks.size() == 1) {
    error = "--peak needs a second peak: one --peak CHANNEL=KEV for each of two or more peaks";
    return false;
  }
  calibration = FitPeaks(peaks, error);
  return calibration.has_value();
}

}  // namespace spectro::tool
