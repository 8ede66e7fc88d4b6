#include "spectro_tool/command_support.h"
#include "files/file_system.h"

#include <filesystem>

#include "spectro_tool/exit_codes.h"
#include "spectro_tool/spectrum_decode.h"
#include "spectro_tool/tool_version.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr std::string_view kInputExtensions = ".SPC, .dat or .live";

}  // namespace

void AddMessage(Outcome& outcome, std::string_view message) {
  outcome.err += "spectro_tool: ";
  outcome.err += message;
  outcome.err += "\n";
}

void AddWarning(Outcome& outcome, std::string_view message) {
  AddMessage(outcome, "warning: " + std::string(message));
}

Outcome UsageError(std::string_view message) {
  Outcome outcome;
  outcome.exitCode = EXIT_CODE_USAGE_ERROR;
  AddMessage(outcome, message);
  outcome.err += "Run 'spectro_tool --help' for the usage.\n";
  return outcome;
}

std::optional<FileFormat> InputFormatOf(const std::string& path, std::string& error) {
  const std::optional<FileFormat> format = FormatOfPath(path);
  if (format && IsInputFormat(*format)) return format;
  const std::string extension = PathText(PathFromText(path).extension());
  if (format) {
    error = path + ": " + extension + " is an output format only; spectrum files to read are " +
            std::string(kInputExtensions);
  } else if (extension.empty()) {
    error = path + ": no extension; spectrum files to read are " + std::string(kInputExtensions);
  } else {
    error = path + ": unknown extension " + extension + "; spectrum files to read are " +
            std::string(kInputExtensions);
  }
  return std::nullopt;
}

ExportDetails DetailsOf(const InputSpectrum& input,
                        const std::optional<EnergyCalibration>& calibration) {
  ExportDetails details;
  details.sourceName = PathText(PathFromText(input.path).filename());
  details.startTime =
      input.live ? LiveStartTime(*input.live) : input.modifiedTime - input.words[EXPOSURE_WORD];
  details.softwareName = "spectro_tool";
  details.softwareVersion = ToolVersion();
  details.calibration = calibration;
  return details;
}

}  // namespace spectro::tool
