#include "files/file_system.h"
#include "spectro_tool/analysis/peak_curves.h"
#include "spectro_tool/analysis/peak_report.h"
#include "spectro_tool/command_support.h"
#include "spectro_tool/exit_codes.h"
#include "spectro_tool/export_formats.h"
#include "spectro_tool/input_file.h"
#include "spectro_tool/output_file.h"
#include "spectro_tool/tool_version.h"

#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

Outcome DataError(Outcome outcome, const std::string& message) {
  outcome.exitCode = EXIT_CODE_DATA_ERROR;
  AddMessage(outcome, message);
  return outcome;
}

}  // namespace

Outcome RunPeaks(const CommandLine& line) {
  const std::string& path = line.operands[0];
  std::string error;
  const std::optional<FileFormat> format = InputFormatOf(path, error);
  if (!format) return UsageError(error);
  if (line.n42 && FormatOfPath(PathFromText(*line.n42)) != FileFormat::N42)
    return UsageError(*line.n42 + ": the file of --n42 must end in .n42");

  Outcome outcome;
  InputSpectrum input;
  if (!ReadInput(path, *format, input, error)) return DataError(outcome, error);
  if (!input.warning.empty()) AddWarning(outcome, input.warning);
  if (line.n42 && input.words[EXPOSURE_WORD] == 0)
    return DataError(outcome, *line.n42 + ": " + std::string(N42_ZERO_EXPOSURE_REFUSAL));

  const std::vector<double> counts = ChannelCounts(input.words);
  const analysis::PeakAnalysis result = analysis::AnalysePeaks(counts, line.analysis);
  analysis::PeakReport report;
  report.file = path;
  report.analysis = &result;
  report.settings = line.analysis;
  report.calibration = line.calibration;
  if (!result.saturated.empty())
    AddWarning(outcome, path + ": " + std::to_string(result.saturated.size()) +
                            " saturated channels (65535) are left out of the fits");

  if (line.n42) {
    ExportDetails details = DetailsOf(input, line.calibration);
    details.n42AnalysisResults = analysis::PeaksN42Results(report, std::string(ToolVersion()));
    const std::optional<std::string> xml = EncodeN42(input.words, details);
    if (!xml || !WriteOutput(PathFromText(*line.n42), *xml, error))
      return DataError(outcome, error);
  }
  outcome.out = line.json  ? analysis::PeaksJson(report)
                : line.csv ? analysis::PeaksCsv(report)
                           : analysis::PeaksText(report);
  return outcome;
}

}  // namespace spectro::tool
