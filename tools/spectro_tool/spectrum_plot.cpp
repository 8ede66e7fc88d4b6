#include "spectro_tool/spectrum_plot.h"

#include <algorithm>

#include "spectro_tool/decimal_text.h"
#include "spectro_tool/plot_layout.h"
#include "spectro_tool/spectrum_figures.h"
#include "spectro_tool/text_escape.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr int kMargin = 8;
constexpr int kTitleRow = 6;
constexpr int kRoiRow = 17;
constexpr int kAxisTitleRow = 29;
constexpr int kTickLength = 4;
constexpr int kLabelGap = 4;  // between a tick and its label
constexpr int kChannelLabelRow = PLOT_BASELINE + kTickLength + kLabelGap;
constexpr int kChannelTitleRow = kChannelLabelRow + 2 * GLYPH_SIZE;
// The energy axis of a calibrated plot, below the channel labels; both axes'
// titles then stand at the left, on their labels' rows.
constexpr int kEnergyTickRow = PLOT_ENERGY_TICK_ROW;
static_assert(kEnergyTickRow > kChannelLabelRow + GLYPH_SIZE, "ticks below the channel labels");
constexpr int kEnergyLabelRow = kEnergyTickRow + kTickLength + 2;
constexpr int kRoiEnergyDecimals = 1;
constexpr int kChannelLabelSpacing = 32;
constexpr int kAreaWidth = (LAST_CHANNEL - FIRST_CHANNEL + 1) * PLOT_CHANNEL_PIXELS;

bool InRoi(const std::optional<Roi>& roi, int channel) {
  return roi && channel >= roi->first && channel <= roi->last;
}

void DrawCountAxis(IndexedImage& image, const CountScale& scale) {
  for (const AxisLabel& label : AxisLabels(scale)) {
    const int row = PLOT_BASELINE - label.height;
    if (label.height > 0) FillBox(image, PLOT_AREA_LEFT, row, kAreaWidth, 1, PLOT_GRID);
    FillBox(image, PLOT_AXIS_COLUMN - kTickLength, row, kTickLength, 1, PLOT_INK);
    const std::string text = std::to_string(label.value);
    DrawText(image, PLOT_AXIS_COLUMN - kTickLength - kLabelGap - TextWidth(text),
             row - GLYPH_SIZE / 2, text, PLOT_INK);
  }
  FillBox(image, PLOT_AXIS_COLUMN, PLOT_AREA_TOP, 1, PLOT_AREA_HEIGHT + 1, PLOT_INK);
  DrawText(image, kMargin, kAxisTitleRow, scale.logarithmic ? "counts (log)" : "counts", PLOT_INK);
}

void DrawChannelAxis(IndexedImage& image, bool calibrated) {
  FillBox(image, PLOT_AXIS_COLUMN, PLOT_BASELINE, kAreaWidth + 1, 1, PLOT_INK);
  for (int channel = 0; channel <= LAST_CHANNEL; channel += kChannelLabelSpacing) {
    const int labelled = std::max(channel, FIRST_CHANNEL);
    const int column = ChannelCentre(labelled);
    FillBox(image, column, PLOT_BASELINE + 1, 1, kTickLength, PLOT_INK);
    const std::string text = std::to_string(labelled);
    DrawText(image, column - TextWidth(text) / 2, kChannelLabelRow, text, PLOT_INK);
  }
  const std::string title = "channel";
  if (calibrated) {
    DrawText(image, kMargin, kChannelLabelRow, title, PLOT_INK);
  } else {
    DrawText(image, PLOT_AREA_LEFT + kAreaWidth - TextWidth(title), kChannelTitleRow, title,
             PLOT_INK);
  }
}

void DrawEnergyAxis(IndexedImage& image, const EnergyCalibration& calibration) {
  for (const EnergyLabel& label : EnergyLabels(calibration)) {
    FillBox(image, label.column, kEnergyTickRow, 1, kTickLength, PLOT_INK);
    DrawText(image, label.column - TextWidth(label.text) / 2, kEnergyLabelRow, label.text,
             PLOT_INK);
  }
  DrawText(image, kMargin, kEnergyLabelRow, "keV", PLOT_INK);
}

void DrawBars(IndexedImage& image, const SpectrumWords& words, const CountScale& scale,
              const std::optional<Roi>& roi) {
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    const int height = BarHeight(words[static_cast<std::size_t>(channel)], scale);
    FillBox(image, ChannelLeft(channel), PLOT_BASELINE - height, PLOT_CHANNEL_PIXELS, height,
            InRoi(roi, channel) ? PLOT_ROI_BAR : PLOT_BAR);
  }
}

void DrawRoi(IndexedImage& image, const SpectrumWords& words, const Roi& roi,
             const std::optional<EnergyCalibration>& calibration) {
  for (const int channel : {roi.first, roi.last})
    FillBox(image, ChannelCentre(channel), PLOT_AREA_TOP, 1, PLOT_AREA_HEIGHT, PLOT_MARKER);
  std::string text = "ROI " + std::to_string(roi.first) + ":" + std::to_string(roi.last) + ": " +
                     std::to_string(SumChannels(words, roi)) + " counts";
  if (calibration) {
    // From the start of the first channel to the end of the last.
    text += ", " +
            FixedDecimal(EnergyAt(*calibration, roi.first - FIRST_CHANNEL), kRoiEnergyDecimals) +
            " to " + FixedDecimal(EnergyAt(*calibration, roi.last), kRoiEnergyDecimals) + " keV";
  }
  DrawText(image, kMargin, kRoiRow, text, PLOT_MARKER);
}

// Each step of a curve as the column of its position and the rows between
// its height and the next one's, so that the line has no gaps.
void DrawCurve(IndexedImage& image, const PlotCurve& curve, const CountScale& scale) {
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    const auto& [x, counts] = curve.points[i];
    const int column = PositionColumn(x);
    const int row = PLOT_BASELINE - CurveHeight(counts, scale);
    const int next = i + 1 < curve.points.size()
                         ? PLOT_BASELINE - CurveHeight(curve.points[i + 1].second, scale)
                         : row;
    const int top = std::min(row, next);
    const int bottom = std::max(row, next);
    FillBox(image, column, std::max(top, PLOT_AREA_TOP), 1,
            std::min(bottom, PLOT_BASELINE - 1) - std::max(top, PLOT_AREA_TOP) + 1, curve.colour);
  }
}

}  // namespace

IndexedImage RenderPlot(const SpectrumWords& words, const PlotRequest& request) {
  IndexedImage image = MakeImage(PLOT_IMAGE_WIDTH, PLOT_IMAGE_HEIGHT, PLOT_BACKGROUND);
  const SpectrumFigures figures = ComputeFigures(words, std::nullopt);
  const CountScale scale = ChooseScale(figures.peakCounts, request.logScale);
  DrawCountAxis(image, scale);
  DrawBars(image, words, scale, request.roi);
  for (const PlotCurve& curve : request.curves)
    DrawCurve(image, curve, scale);
  DrawChannelAxis(image, request.calibration.has_value());
  if (request.calibration) DrawEnergyAxis(image, *request.calibration);
  if (request.roi) DrawRoi(image, words, *request.roi, request.calibration);
  const std::string title = PrintableAscii(request.name) + ": exposure " +
                            std::to_string(figures.exposure) + " s, " +
                            std::to_string(figures.totalCounts) + " counts";
  DrawText(image, kMargin, kTitleRow, title, PLOT_INK);
  return image;
}

}  // namespace spectro::tool
