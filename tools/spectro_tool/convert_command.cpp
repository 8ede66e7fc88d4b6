#include <filesystem>
#include <map>

#include <cerrno>
#include <cstring>
#include <vector>

#include "files/file_system.h"
#include "spectro_tool/command_support.h"
#include "spectro_tool/exit_codes.h"
#include "spectro_tool/export_formats.h"
#include "spectro_tool/input_file.h"
#include "spectro_tool/output_file.h"

namespace spectro::tool {
namespace {

namespace fs = std::filesystem;

struct Conversion {
  std::string input;
  FileFormat inputFormat = FileFormat::Spc;
  fs::path output;
  FileFormat outputFormat = FileFormat::Spc;
  std::string bytes;  // the output's content, once the input has been read
};

std::optional<FileFormat> OutputFormatOf(const std::string& path, std::string& error) {
  const std::optional<FileFormat> format = FormatOfPath(path);
  if (format && IsOutputFormat(*format)) return format;
  if (format) {
    error = path + ": .live is the running program's live snapshot, which the tool only reads";
    return std::nullopt;
  }
  std::error_code ignored;
  if (fs::is_directory(PathFromText(path), ignored)) {
    error = path + " is a directory: convert --to FORMAT IN... DIR writes into one";
  } else {
    error = path + ": unknown extension '" + PathText(PathFromText(path).extension()) +
            "'; the formats written are .SPC, .dat, .csv, .spe and .n42";
  }
  return std::nullopt;
}

// The directory of --to: false, with the message, when it is none.
bool CheckDirectory(const std::string& path, std::string& error) {
  std::error_code failure;
  const fs::file_status status = fs::status(PathFromText(path), failure);
  if (failure) {
    error = path + ": no such directory (" + failure.message() + ")";
    return false;
  }
  if (!fs::is_directory(status)) {
    error = path + " is not a directory";
    return false;
  }
  return true;
}

// Reads every input and encodes its output; false after telling every input
// that could not be read or that its output's format cannot hold.
bool ReadAll(std::vector<Conversion>& conversions,
             const std::optional<EnergyCalibration>& calibration, Outcome& outcome) {
  bool all = true;
  bool calibrationLeftOut = false;
  for (Conversion& conversion : conversions) {
    InputSpectrum input;
    std::string error;
    if (!ReadInput(conversion.input, conversion.inputFormat, input, error)) {
      AddMessage(outcome, error);
      all = false;
      continue;
    }
    if (!input.warning.empty()) AddWarning(outcome, input.warning);
    std::optional<std::string> bytes =
        EncodeAs(conversion.outputFormat, input.words, DetailsOf(input, calibration), error);
    if (!bytes) {
      AddMessage(outcome, conversion.input + ": " + error);
      all = false;
      continue;
    }
    conversion.bytes = std::move(*bytes);
    calibrationLeftOut = calibrationLeftOut || IsInputFormat(conversion.outputFormat);
  }
  if (calibration && calibrationLeftOut) {
    AddWarning(outcome,
               "the program's .SPC and .dat files hold no energy calibration; it is left out");
  }
  return all;
}

// Writes every output once all of them look writable, so that a foreseeable
// failure writes none; each is written the safe way.
Outcome WriteAll(std::vector<Conversion>& conversions,
                 const std::optional<EnergyCalibration>& calibration) {
  Outcome outcome;
  if (!ReadAll(conversions, calibration, outcome)) {
    outcome.exitCode = EXIT_CODE_DATA_ERROR;
    return outcome;
  }
  for (const Conversion& conversion : conversions) {
    std::string error;
    if (!CheckOutput(conversion.output, error)) {
      AddMessage(outcome, error);
      outcome.exitCode = EXIT_CODE_DATA_ERROR;
    }
  }
  if (outcome.exitCode != EXIT_CODE_SUCCESS) return outcome;
  for (std::size_t i = 0; i < conversions.size(); ++i) {
    std::string error;
    if (!WriteOutput(conversions[i].output, conversions[i].bytes, error)) {
      AddMessage(outcome, error);
      if (i > 0) {
        AddMessage(outcome, std::to_string(i) + " of " + std::to_string(conversions.size()) +
                                " files written before this failure, the rest not");
      }
      outcome.exitCode = EXIT_CODE_DATA_ERROR;
      return outcome;
    }
  }
  return outcome;
}

Outcome ConvertOne(const CommandLine& line) {
  Conversion conversion;
  conversion.input = line.operands[0];
  conversion.output = PathFromText(line.operands[1]);
  std::string error;
  const std::optional<FileFormat> in = InputFormatOf(conversion.input, error);
  if (!in) return UsageError(error);
  const std::optional<FileFormat> out = OutputFormatOf(line.operands[1], error);
  if (!out) return UsageError(error);
  conversion.inputFormat = *in;
  conversion.outputFormat = *out;
  std::vector<Conversion> conversions{conversion};
  return WriteAll(conversions, line.calibration);
}

Outcome ConvertInto(const CommandLine& line) {
  const std::string& directory = line.operands.back();
  std::vector<Conversion> conversions;
  std::map<fs::path, std::string> inputOf;  // output, input: no two inputs into one file
  for (std::size_t i = 0; i + 1 < line.operands.size(); ++i) {
    Conversion conversion;
    conversion.input = line.operands[i];
    std::string error;
    const std::optional<FileFormat> in = InputFormatOf(conversion.input, error);
    if (!in) return UsageError(error);
    conversion.inputFormat = *in;
    conversion.outputFormat = *line.to;
    fs::path name = PathFromText(conversion.input).filename();
    name.replace_extension(ExtensionOf(*line.to));
    conversion.output = PathFromText(directory) / name;
    const auto [other, added] = inputOf.emplace(conversion.output, conversion.input);
    if (!added) {
      return UsageError(other->second + " and " + conversion.input + " would both become " +
                        PathText(conversion.output));
    }
    conversions.push_back(conversion);
  }
  std::string error;
  if (!CheckDirectory(directory, error)) {
    Outcome outcome;
    outcome.exitCode = EXIT_CODE_DATA_ERROR;
    AddMessage(outcome, error);
    return outcome;
  }
  return WriteAll(conversions, line.calibration);
}

}  // namespace

Outcome RunConvert(const CommandLine& line) {
  return line.to ? ConvertInto(line) : ConvertOne(line);
}

}  // namespace spectro::tool
