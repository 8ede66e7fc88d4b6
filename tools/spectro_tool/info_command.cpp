#include <vector>

#include "spectro_tool/command_support.h"
#include "spectro_tool/exit_codes.h"
#include "spectro_tool/info_report.h"
#include "spectro_tool/input_file.h"
#include "spectro_tool/spectrum_figures.h"

namespace spectro::tool {

Outcome RunInfo(const CommandLine& line) {
  std::vector<InfoEntry> entries;
  for (const std::string& path : line.operands) {
    std::string error;
    const std::optional<FileFormat> format = InputFormatOf(path, error);
    if (!format) return UsageError(error);
    entries.push_back(InfoEntry{path, *format, std::nullopt, {}});
  }
  Outcome outcome;
  for (InfoEntry& entry : entries) {
    InputSpectrum input;
    if (!ReadInput(entry.file, entry.format, input, entry.error)) {
      AddMessage(outcome, entry.error);
      outcome.exitCode = EXIT_CODE_DATA_ERROR;
      continue;
    }
    if (!input.warning.empty()) AddWarning(outcome, input.warning);
    entry.figures = ComputeFigures(input.words, line.roi);
  }
  outcome.out = line.json ? InfoJson(entries) : InfoText(entries);
  return outcome;
}

}  // namespace spectro::tool
