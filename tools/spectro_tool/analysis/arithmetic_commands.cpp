// spectro_tool sum and subtract: spectra added, and a background subtracted,
// into a new file. Every input is read and checked before the output is
// written, the safe way (output_file.h).
#include <algorithm>
#include <vector>

#include "files/file_system.h"
#include "spectro_tool/analysis/analysis_inputs.h"
#include "spectro_tool/analysis/subtracted_files.h"
#include "spectro_tool/command_support.h"
#include "spectro_tool/exit_codes.h"
#include "spectro_tool/output_file.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr Roi kAllChannels{FIRST_CHANNEL, LAST_CHANNEL};

Outcome DataError(std::string_view message) {
  Outcome outcome;
  outcome.exitCode = EXIT_CODE_DATA_ERROR;
  AddMessage(outcome, message);
  return outcome;
}

// Reads every input, refusing saturated channels; false after telling why.
bool ReadAll(const std::vector<std::string>& paths, std::vector<InputSpectrum>& inputs,
             Outcome& outcome) {
  bool all = true;
  for (const std::string& path : paths) {
    InputSpectrum input;
    std::string error;
    if (!ReadInput(path, *InputFormatOf(path, error), input, error)) {
      AddMessage(outcome, error);
      all = false;
      continue;
    }
    if (!input.warning.empty()) AddWarning(outcome, input.warning);
    if (std::string problem = SaturationProblem(path, input.words, kAllChannels);
        !problem.empty()) {
      AddMessage(outcome, problem);
      all = false;
      continue;
    }
    inputs.push_back(input);
  }
  if (!all) outcome.exitCode = EXIT_CODE_DATA_ERROR;
  return all;
}

Outcome Write(const std::string& path, const std::string& bytes, Outcome outcome) {
  std::string error;
  if (!WriteOutput(PathFromText(path), bytes, error)) {
    AddMessage(outcome, error);
    outcome.exitCode = EXIT_CODE_DATA_ERROR;
  }
  return outcome;
}

std::string FileName(const std::string& path) { return PathText(PathFromText(path).filename()); }

}  // namespace

Outcome RunSum(const CommandLine& line) {
  const std::vector<std::string> paths(line.operands.begin(), line.operands.end() - 1);
  const std::string& out = line.operands.back();
  std::string error;
  for (const std::string& path : paths) {
    if (!InputFormatOf(path, error)) return UsageError(error);
  }
  const std::optional<FileFormat> format = FormatOfPath(out);
  if (!format) {
    return UsageError(out +
                      ": unknown extension; a sum is written as .SPC, .dat, .csv, .spe "
                      "or .n42");
  }
  Outcome outcome;
  std::vector<InputSpectrum> inputs;
  if (!ReadAll(paths, inputs, outcome)) return outcome;
  std::vector<SpectrumWords> spectra;
  for (const InputSpectrum& input : inputs)
    spectra.push_back(input.words);
  const std::optional<SpectrumWords> sum = SumSpectra(spectra, error);
  if (!sum) return DataError("the sum of " + std::to_string(paths.size()) + " spectra: " + error);

  // The sum starts with the earliest of its runs.
  ExportDetails details = DetailsOf(inputs.front(), std::nullopt);
  details.sourceName.clear();
  for (const InputSpectrum& input : inputs) {
    if (!details.sourceName.empty()) details.sourceName += " + ";
    details.sourceName += FileName(input.path);
    details.startTime = std::min(details.startTime, DetailsOf(input, std::nullopt).startTime);
  }
  const std::optional<std::string> bytes = EncodeAs(*format, *sum, details, error);
  if (!bytes) return DataError(out + ": " + error);
  return Write(out, *bytes, outcome);
}

Outcome RunSubtract(const CommandLine& line) {
  const std::string& grossPath = line.operands[0];
  const std::string& backgroundPath = line.operands[1];
  const std::string& out = line.operands[2];
  std::string error;
  if (!InputFormatOf(grossPath, error) || !InputFormatOf(backgroundPath, error))
    return UsageError(error);
  const std::optional<FileFormat> format = FormatOfPath(out);
  if (format != FileFormat::Csv && format != FileFormat::N42) {
    return UsageError(out +
                      ": a subtracted spectrum has net counts that may be negative or "
                      "fractional, with uncertainties: it is written as .csv or .n42");
  }
  Outcome outcome;
  std::vector<InputSpectrum> inputs;
  if (!ReadAll({grossPath, backgroundPath}, inputs, outcome)) return outcome;
  const InputSpectrum& gross = inputs[0];
  const InputSpectrum& background = inputs[1];
  if (background.words[EXPOSURE_WORD] == 0)
    return DataError(backgroundPath + ": exposure 0 s, so it cannot be scaled to " + grossPath);
  const SubtractedSpectrum subtracted = SubtractBackground(gross.words, background.words);
  const ExportDetails details = DetailsOf(gross, std::nullopt);
  const std::string backgroundName = FileName(backgroundPath);
  if (*format == FileFormat::Csv)
    return Write(out, EncodeSubtractedCsv(subtracted, details, backgroundName), outcome);
  const std::optional<std::string> xml = EncodeSubtractedN42(subtracted, details, backgroundName);
  if (!xml) return DataError(grossPath + ": " + std::string(N42_ZERO_EXPOSURE_REFUSAL));
  return Write(out, *xml, outcome);
}

}  // namespace spectro::tool
