#include "spectro_tool/plot_layout.h"

#include <algorithm>
#include <cmath>

#include "spectro_tool/decimal_text.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr std::uint32_t kMostLinearSteps = 8;
constexpr std::array<std::uint32_t, 3> kStepMantissas = {1, 2, 5};
constexpr std::uint32_t kDecimalBase = 10;
constexpr double kMostEnergySteps = 8;
constexpr std::array<double, 4> kEnergyMantissas = {1, 2, 5, 10};

// round(numerator / denominator) for non-negative integers.
int RoundedRatio(std::uint64_t numerator, std::uint64_t denominator) {
  return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

std::uint32_t StepsUpTo(std::uint32_t most, std::uint32_t step) { return (most + step - 1) / step; }

}  // namespace

int ChannelLeft(int channel) {
  return PLOT_AREA_LEFT + (channel - FIRST_CHANNEL) * PLOT_CHANNEL_PIXELS;
}

int ChannelCentre(int channel) { return ChannelLeft(channel) + PLOT_CHANNEL_PIXELS / 2; }

int PositionColumn(double x) {
  return PLOT_AREA_LEFT + static_cast<int>(std::lround(x * PLOT_CHANNEL_PIXELS));
}

CountScale ChooseScale(std::uint16_t mostCounts, bool logarithmic) {
  CountScale scale;
  scale.logarithmic = logarithmic;
  if (logarithmic) {
    scale.decades = 1;
    scale.top = kDecimalBase;
    while (scale.top < mostCounts) {
      scale.top *= kDecimalBase;
      ++scale.decades;
    }
    return scale;
  }
  const std::uint32_t most = std::max<std::uint32_t>(mostCounts, 1);
  for (std::uint32_t power = 1;; power *= kDecimalBase) {
    for (const std::uint32_t mantissa : kStepMantissas) {
      const std::uint32_t step = mantissa * power;
      if (StepsUpTo(most, step) <= kMostLinearSteps) {
        scale.step = step;
        scale.top = StepsUpTo(most, step) * step;
        return scale;
      }
    }
  }
}

int BarHeight(std::uint16_t counts, const CountScale& scale) {
  if (counts == 0) return 0;
  int height = 0;
  if (scale.logarithmic) {
    const double share = std::log10(static_cast<double>(counts)) / scale.decades;
    height = static_cast<int>(std::lround(share * PLOT_AREA_HEIGHT));
  } else {
    height = RoundedRatio(std::uint64_t{counts} * PLOT_AREA_HEIGHT, scale.top);
  }
  return std::clamp(height, 1, PLOT_AREA_HEIGHT);
}

int CurveHeight(double counts, const CountScale& scale) {
  double share = 0;
  if (scale.logarithmic) {
    share = counts > 1 ? std::log10(counts) / scale.decades : 0;
  } else {
    share = counts / scale.top;
  }
  return std::clamp(static_cast<int>(std::lround(share * PLOT_AREA_HEIGHT)), 0, PLOT_AREA_HEIGHT);
}

std::vector<AxisLabel> AxisLabels(const CountScale& scale) {
  std::vector<AxisLabel> labels;
  if (scale.logarithmic) {
    std::uint32_t value = 1;
    for (int decade = 0; decade <= scale.decades; ++decade, value *= kDecimalBase) {
      labels.push_back({value, RoundedRatio(static_cast<std::uint64_t>(decade) * PLOT_AREA_HEIGHT,
                                            static_cast<std::uint64_t>(scale.decades))});
    }
    return labels;
  }
  for (std::uint32_t value = 0; value <= scale.top; value += scale.step)
    labels.push_back({value, RoundedRatio(std::uint64_t{value} * PLOT_AREA_HEIGHT, scale.top)});
  return labels;
}

std::vector<EnergyLabel> EnergyLabels(const EnergyCalibration& calibration) {
  const double first = EnergyAt(calibration, 0);
  const double last = EnergyAt(calibration, CALIBRATED_END);
  const double power =
      std::pow(kDecimalBase, std::floor(std::log10((last - first) / kMostEnergySteps)));
  double step = power;
  for (const double mantissa : kEnergyMantissas) {
    step = mantissa * power;
    if (std::floor(last / step) - std::ceil(first / step) <= kMostEnergySteps) break;
  }
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step))));
  std::vector<EnergyLabel> labels;
  const double firstMultiple = std::ceil(first / step);
  for (int i = 0; i <= static_cast<int>(kMostEnergySteps); ++i) {
    const double energy = (firstMultiple + i) * step;
    if (energy > last) break;
    labels.push_back(
        {energy, PositionColumn(PositionOf(calibration, energy)), FixedDecimal(energy, decimals)});
  }
  return labels;
}

}  // namespace spectro::tool
