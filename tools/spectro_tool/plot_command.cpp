#include <filesystem>

#include "files/file_system.h"
#include "spectro_tool/analysis/peak_curves.h"
#include "spectro_tool/command_support.h"
#include "spectro_tool/exit_codes.h"
#include "spectro_tool/input_file.h"
#include "spectro_tool/output_file.h"
#include "spectro_tool/plot_layout.h"
#include "spectro_tool/png_encode.h"
#include "spectro_tool/spectrum_plot.h"

namespace spectro::tool {
namespace {

bool IsPngName(const std::filesystem::path& path) {
  std::string extension = PathText(path.extension());
  for (char& c : extension)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".png";
}

}  // namespace

Outcome RunPlot(const CommandLine& line) {
  const std::string& path = line.operands[0];
  const std::string& picture = line.operands[1];
  std::string error;
  const std::optional<FileFormat> format = InputFormatOf(path, error);
  if (!format) return UsageError(error);
  if (!IsPngName(PathFromText(picture)))
    return UsageError(picture + ": the picture's name must end in .png");

  Outcome outcome;
  InputSpectrum input;
  if (!ReadInput(path, *format, input, error)) {
    outcome.exitCode = EXIT_CODE_DATA_ERROR;
    AddMessage(outcome, error);
    return outcome;
  }
  if (!input.warning.empty()) AddWarning(outcome, input.warning);
  PlotRequest request;
  request.name = PathText(PathFromText(path).filename());
  request.logScale = line.logScale;
  request.roi = line.roi;
  request.calibration = line.calibration;
  // ---- plot --peaks ----
  if (line.drawPeaks) {
    const analysis::PeakAnalysis peaks =
        analysis::AnalysePeaks(ChannelCounts(input.words), line.analysis);
    constexpr double kCurveStep = 1.0 / PLOT_CHANNEL_PIXELS;  // a point a column
    for (const auto& fitted : analysis::FitCurves(peaks, kCurveStep)) {
      PlotCurve model{{}, PLOT_FIT};
      PlotCurve background{{}, PLOT_CONTINUUM};
      for (const analysis::CurvePoint& point : fitted) {
        model.points.emplace_back(point.x, point.model);
        background.points.emplace_back(point.x, point.background);
      }
      request.curves.push_back(std::move(background));
      request.curves.push_back(std::move(model));
    }
  }
  std::string png;
  if (!EncodePng(RenderPlot(input.words, request), PLOT_PALETTE, png)) {
    outcome.exitCode = EXIT_CODE_DATA_ERROR;
    AddMessage(outcome, picture + ": the PNG picture could not be made");
    return outcome;
  }
  if (!WriteOutput(PathFromText(picture), png, error)) {
    outcome.exitCode = EXIT_CODE_DATA_ERROR;
    AddMessage(outcome, error);
  }
  return outcome;
}

}  // namespace spectro::tool
