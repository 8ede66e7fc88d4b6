#include "spectro_tool/analysis/peak_settings.h"

#include "spectro_tool/decimal_text.h"

namespace spectro::tool::analysis {
namespace {

constexpr double kLargestFwhm = 64;
constexpr double kFirstChannel = 1;
constexpr double kLastChannel = 256;
constexpr double kChannelMiddle = 0.5;

bool Decimal(std::string_view option, std::string_view text, double low, double high,
             std::string_view what, double& value, std::string& error) {
  if (!ParseDecimal(text, value) || value < low || value > high) {
    error = std::string(option) + " '" + std::string(text) + "' is not " + std::string(what);
    return false;
  }
  return true;
}

}  // namespace

bool ParseThreshold(std::string_view text, AnalysisSettings& settings, std::string& error) {
  double value = 0;
  if (!Decimal("--threshold", text, 0, 1e6, "a significance above 0 (standard deviations)", value,
               error))
    return false;
  if (value == 0) {
    error = "--threshold '" + std::string(text) + "' is not a significance above 0";
    return false;
  }
  settings.threshold = value;
  return true;
}

bool ParseFwhm(std::string_view text, AnalysisSettings& settings, std::string& error) {
  return Decimal("--fwhm", text, SMALLEST_FWHM, kLargestFwhm, "a FWHM of 1.5 to 64 channels",
                 settings.searchFwhm, error);
}

bool ParseTail(std::string_view text, AnalysisSettings& settings, std::string& error) {
  if (text == "auto") {
    settings.tailMode = TailMode::Free;
    return true;
  }
  if (text == "none") {
    settings.tailMode = TailMode::None;
    return true;
  }
  if (!Decimal("--tail", text, TAIL_SMALLEST, TAIL_LARGEST,
               "auto, none or where the tail joins, 0.2 to 5 sigmas below the centre",
               settings.tail, error))
    return false;
  settings.tailMode = TailMode::Fixed;
  return true;
}

bool ParseAt(std::string_view text, AnalysisSettings& settings, std::string& error) {
  double channel = 0;
  if (!Decimal("--at", text, kFirstChannel, kLastChannel, "a channel from 1 to 256", channel,
               error))
    return false;
  settings.centres.push_back(channel - kChannelMiddle);
  return true;
}

}  // namespace spectro::tool::analysis
