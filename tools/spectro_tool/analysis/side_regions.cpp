#include "spectro_tool/analysis/side_regions.h"

#include "spectro_tool/analysis/exposure_uncertainty.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr int kMostWidth = LAST_CHANNEL - 1;
constexpr int kDecimalBase = 10;

std::optional<int> ReadWidth(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * kDecimalBase + (c - '0');
    if (value > kMostWidth) return std::nullopt;
  }
  return value;
}

std::uint32_t SumRange(const SpectrumWords& words, int first, int last) {
  std::uint32_t sum = 0;
  for (int channel = first; channel <= last; ++channel)
    sum += words[static_cast<std::size_t>(channel)];
  return sum;
}

}  // namespace

std::optional<SideRegions> ParseSides(std::string_view text, std::string& error) {
  const std::size_t comma = text.find(',');
  const std::optional<int> left = ReadWidth(text.substr(0, comma));
  const std::optional<int> right =
      comma == std::string_view::npos ? left : ReadWidth(text.substr(comma + 1));
  if (!left || !right) {
    error = "--sides '" + std::string(text) +
            "' is not W or L,R: channel counts of the side regions, 0 to 255, in decimal digits";
    return std::nullopt;
  }
  if (*left == 0 && *right == 0) {
    error = "--sides '" + std::string(text) + "': at least one side region needs a channel";
    return std::nullopt;
  }
  return SideRegions{*left, *right, Continuum::Linear};
}

bool CheckSides(const Roi& roi, const SideRegions& sides, std::string& error) {
  if (roi.first - sides.left < FIRST_CHANNEL) {
    error = "--sides: the left side region of " + std::to_string(sides.left) +
            " channels would begin before channel 1";
    return false;
  }
  if (roi.last + sides.right > LAST_CHANNEL) {
    error = "--sides: the right side region of " + std::to_string(sides.right) +
            " channels would end after channel 256";
    return false;
  }
  if (sides.continuum == Continuum::Linear && (sides.left == 0 || sides.right == 0)) {
    error = "--continuum linear needs a side region on both sides; with one, use --continuum flat";
    return false;
  }
  return true;
}

ContinuumEstimate EstimateContinuum(const SpectrumWords& words, const Roi& roi,
                                    const SideRegions& sides) {
  ContinuumEstimate estimate;
  estimate.leftCounts = SumRange(words, roi.first - sides.left, roi.first - 1);
  estimate.rightCounts = SumRange(words, roi.last + 1, roi.last + sides.right);
  const double width = roi.last - roi.first + 1;
  double leftCoefficient = 0;
  double rightCoefficient = 0;
  if (sides.continuum == Continuum::Flat) {
    leftCoefficient = rightCoefficient = width / (sides.left + sides.right);
  } else {
    // The middles, in channel numbers: a region of w channels ending at A - 1
    // has its middle at A - (w + 1) / 2.
    const double leftMiddle = roi.first - (sides.left + 1) / 2.0;
    const double rightMiddle = roi.last + (sides.right + 1) / 2.0;
    const double roiMiddle = (roi.first + roi.last) / 2.0;
    const double f = (roiMiddle - leftMiddle) / (rightMiddle - leftMiddle);
    leftCoefficient = width * (1.0 - f) / sides.left;
    rightCoefficient = width * f / sides.right;
  }
  const double n1 = estimate.leftCounts;
  const double n2 = estimate.rightCounts;
  estimate.counts = leftCoefficient * n1 + rightCoefficient * n2;
  estimate.variance =
      leftCoefficient * leftCoefficient * n1 + rightCoefficient * rightCoefficient * n2;
  return estimate;
}

RegionMeasurement MeasureRegion(const SpectrumWords& words, const Roi& roi,
                                const std::optional<SideRegions>& sides,
                                std::optional<ContinuumEstimate>& continuum) {
  RegionMeasurement m;
  m.gross = SumRange(words, roi.first, roi.last);
  m.exposure = words[EXPOSURE_WORD];
  m.exposureUncertainty = EXPOSURE_UNCERTAINTY_S;
  continuum.reset();
  if (sides) {
    continuum = EstimateContinuum(words, roi, *sides);
    m.continuum = continuum->counts;
    m.continuumVariance = continuum->variance;
  }
  return m;
}

}  // namespace spectro::tool
