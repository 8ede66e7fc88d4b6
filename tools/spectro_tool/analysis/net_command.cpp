// spectro_tool net: the net counts and rate of a ROI with their background,
// uncertainty and characteristic limits, for each file given.
#include <algorithm>
#include <vector>

#include "spectro_tool/analysis/analysis_inputs.h"
#include "spectro_tool/analysis/net_report.h"
#include "spectro_tool/analysis/subtracted_files.h"
#include "spectro_tool/command_support.h"
#include "spectro_tool/exit_codes.h"
#include "spectro_tool/spectrum_figures.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr double kSensitivityUnit = 1e-4;  // F9's 10^-4 m3/Bq/s
// A subtracted spectrum's CSV file is some 20 kB; nothing near this.
constexpr std::uint64_t kMostSubtractedCsvBytes = 1 << 20;

struct Spectra {
  SpectrumWords sample{};
  std::optional<SpectrumWords> background;
  std::string backgroundName;
};

// The channels that the analysis reads: the ROI and its side regions.
Roi ChannelsRead(const CommandLine& line) {
  Roi channels = *line.roi;
  if (line.net.sides) {
    channels.first -= line.net.sides->left;
    channels.last += line.net.sides->right;
  }
  return channels;
}

// The result, or the reason the spectra give none.
std::optional<NetResult> Analyse(const std::string& path, const Spectra& spectra,
                                 const CommandLine& line, std::string& error) {
  const Roi channels = ChannelsRead(line);
  error = SaturationProblem(path, spectra.sample, channels);
  if (error.empty() && spectra.background)
    error = SaturationProblem(spectra.backgroundName, *spectra.background, channels);
  if (!error.empty()) return std::nullopt;
  if (spectra.sample[EXPOSURE_WORD] == 0) {
    error = path + ": exposure 0 s, so there is no rate";
    return std::nullopt;
  }
  if (spectra.background && (*spectra.background)[EXPOSURE_WORD] == 0) {
    error = spectra.backgroundName + ": exposure 0 s, so it cannot be scaled to " + path;
    return std::nullopt;
  }
  NetResult r;
  r.roi = *line.roi;
  r.sides = line.net.sides;
  r.limits = LimitOptionsOf(line.net);
  r.model.sample = MeasureRegion(spectra.sample, r.roi, r.sides, r.continuum);
  if (spectra.background) {
    BackgroundSpectrumPart part;
    part.file = spectra.backgroundName;
    part.exposure = (*spectra.background)[EXPOSURE_WORD];
    part.grossCounts = SumChannels(*spectra.background, *line.roi);
    r.model.blank = MeasureRegion(*spectra.background, r.roi, r.sides, part.continuum);
    r.spectrum = part;
  }
  r.rate = Evaluate(r.model, Conversion{}, r.limits);
  if (line.net.sensitivity) {
    r.sensitivity = line.net.sensitivity;
    r.sensitivityUncertainty = line.net.sensitivityUncertainty.value_or(0.0);
    const Conversion perSensitivity{1.0 / (*r.sensitivity * kSensitivityUnit),
                                    r.sensitivityUncertainty / *r.sensitivity};
    r.concentration = Evaluate(r.model, perSensitivity, r.limits);
  }
  return r;
}

bool IsSubtractedCsv(const std::string& path) { return FormatOfPath(path) == FileFormat::Csv; }

// Reads the spectra of `path`: a spectrum with the background of --background,
// or a subtracted spectrum's CSV file with its own.
bool ReadSpectra(const std::string& path, const std::optional<InputSpectrum>& background,
                 Spectra& spectra, std::string& error, Outcome& outcome) {
  if (IsSubtractedCsv(path)) {
    std::string text;
    std::int64_t modified = 0;
    if (!ReadSmallFile(path, kMostSubtractedCsvBytes, text, modified, error)) return false;
    SpectrumWords backgroundWords{};
    if (!DecodeSubtractedCsv(text, spectra.sample, backgroundWords, error)) {
      error = path + ": " + error;
      return false;
    }
    spectra.background = backgroundWords;
    spectra.backgroundName = path + " (its background)";
    return true;
  }
  InputSpectrum input;
  std::string ignored;
  if (!ReadInput(path, *InputFormatOf(path, ignored), input, error)) return false;
  if (!input.warning.empty()) AddWarning(outcome, input.warning);
  spectra.sample = input.words;
  if (background) {
    spectra.background = background->words;
    spectra.backgroundName = background->path;
  }
  return true;
}

}  // namespace

Outcome RunNet(const CommandLine& line) {
  std::vector<NetEntry> entries;
  for (const std::string& path : line.operands) {
    std::string error;
    if (IsSubtractedCsv(path)) {
      if (line.net.background) {
        return UsageError(path +
                          " is a subtracted spectrum that holds its background: it takes "
                          "no --background");
      }
    } else if (!InputFormatOf(path, error)) {
      return UsageError(error + ", or .csv as subtract writes it");
    } else if (!line.net.sides && !line.net.background) {
      return UsageError(
          "net needs the background: side regions (--sides W or --sides L,R), a "
          "background spectrum (--background FILE), or both");
    }
    entries.push_back(NetEntry{path, std::nullopt, {}});
  }
  Outcome outcome;
  std::optional<InputSpectrum> background;
  if (line.net.background) {
    std::string error;
    const std::optional<FileFormat> format = InputFormatOf(*line.net.background, error);
    if (!format) return UsageError("--background: " + error);
    background.emplace();
    if (!ReadInput(*line.net.background, *format, *background, error)) {
      AddMessage(outcome, error);
      outcome.exitCode = EXIT_CODE_DATA_ERROR;
      return outcome;
    }
    if (!background->warning.empty()) AddWarning(outcome, background->warning);
  }
  for (NetEntry& entry : entries) {
    Spectra spectra;
    if (ReadSpectra(entry.file, background, spectra, entry.error, outcome))
      entry.result = Analyse(entry.file, spectra, line, entry.error);
    if (!entry.result) {
      AddMessage(outcome, entry.error);
      outcome.exitCode = EXIT_CODE_DATA_ERROR;
    }
  }
  outcome.out = line.json ? NetJson(entries) : line.net.csv ? NetCsv(entries) : NetText(entries);
  return outcome;
}

}  // namespace spectro::tool
