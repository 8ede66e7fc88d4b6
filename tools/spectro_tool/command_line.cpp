#include "spectro_tool/command_line.h"

#include <algorithm>
#include <array>

#include "spectro_tool/analysis/peak_settings.h"
#include "spectro_tool/tool_version.h"

namespace spectro::tool {
namespace {

enum class Option : std::uint8_t {
  Roi,
  Json,
  Log,
  To,
  Calibration,
  Peak,
  // ---- the peak analysis ----
  Csv,
  Peaks,
  N42,
  Threshold,
  Fwhm,
  Tail,
  At,
};

struct OptionName {
  Option option;
  std::string_view name;
  bool takesValue;
};

constexpr std::array<OptionName, 13> kOptions = {{
    {Option::Roi, "--roi", true},
    {Option::Json, "--json", false},
    {Option::Log, "--log", false},
    {Option::To, "--to", true},
    {Option::Calibration, "--calibration", true},
    {Option::Peak, "--peak", true},
    // ---- the peak analysis ----
    {Option::Csv, "--csv", false},
    {Option::Peaks, "--peaks", false},
    {Option::N42, "--n42", true},
    {Option::Threshold, "--threshold", true},
    {Option::Fwhm, "--fwhm", true},
    {Option::Tail, "--tail", true},
    {Option::At, "--at", true},
}};

struct CommandName {
  Action action;
  std::string_view name;
};

constexpr std::array<CommandName, 7> kCommands = {{
    {Action::Info, "info"},
    {Action::Convert, "convert"},
    {Action::Plot, "plot"},
    // ---- net counts, limits and spectrum arithmetic ----
    {Action::Net, "net"},
    {Action::Sum, "sum"},
    {Action::Subtract, "subtract"},
    // ---- the peak analysis ----
    {Action::Peaks, "peaks"},
}};

bool IsCalibration(Option option) {
  return option == Option::Calibration || option == Option::Peak;
}

// ---- the peak analysis ----
bool IsAnalysis(Option option) {
  return option == Option::Threshold || option == Option::Fwhm || option == Option::Tail ||
         option == Option::At;
}

unsigned AnalysisBit(Option option) {
  return 1U << (static_cast<unsigned>(option) - static_cast<unsigned>(Option::Threshold));
}

bool ApplyAnalysis(Option option, std::string_view value, CommandLine& line, std::string& error) {
  switch (option) {
    case Option::Csv:
      line.csv = true;
      return true;
    case Option::Peaks:
      line.drawPeaks = true;
      return true;
    case Option::N42:
      line.n42 = std::string(value);
      return true;
    case Option::Threshold:
      line.analysisGiven |= AnalysisBit(option);
      return analysis::ParseThreshold(value, line.analysis, error);
    case Option::Fwhm:
      line.analysisGiven |= AnalysisBit(option);
      return analysis::ParseFwhm(value, line.analysis, error);
    case Option::Tail:
      line.analysisGiven |= AnalysisBit(option);
      return analysis::ParseTail(value, line.analysis, error);
    case Option::At:
      line.analysisGiven |= AnalysisBit(option);
      return analysis::ParseAt(value, line.analysis, error);
    default:
      break;
  }
  return false;
}

bool TakesAnalysis(Action action, Option option) {
  if (action == Action::Peaks)
    return IsAnalysis(option) || option == Option::Csv || option == Option::N42 ||
           option == Option::Json || IsCalibration(option);
  if (action == Action::Plot) return IsAnalysis(option) || option == Option::Peaks;
  return false;
}

// Usage errors of the analysis's options that depend on each other.
bool CheckAnalysis(const CommandLine& line, std::string& error) {
  if (line.json && line.csv) {
    error = "--json and --csv both choose the output: give one of them";
    return false;
  }
  if (line.n42 && !line.calibration) {
    error =
        "--n42 needs a calibration (--calibration or --peak): the standard gives each "
        "peak's energy in keV";
    return false;
  }
  if (line.action == Action::Plot && line.analysisGiven != 0 && !line.drawPeaks) {
    error = "--threshold, --fwhm, --tail and --at go with --peaks";
    return false;
  }
  return true;
}
// ---- end of the peak analysis ----

bool Takes(Action action, Option option) {
  if (TakesAnalysis(action, option)) return true;
  switch (action) {
    case Action::Info:
      return option == Option::Roi || option == Option::Json;
    case Action::Convert:
      return option == Option::To || IsCalibration(option);
    case Action::Plot:
      return option == Option::Roi || option == Option::Log || IsCalibration(option);
    case Action::Net:
      return option == Option::Roi || option == Option::Json || option == Option::Csv;
    case Action::Sum:
    case Action::Subtract:
    case Action::Serve:  // serve/serve_options.h
    case Action::Peaks:
    case Action::Help:
    case Action::Version:
      break;
  }
  return false;
}

std::string_view CommandOf(Action action) {
  for (const CommandName& command : kCommands) {
    if (command.action == action) return command.name;
  }
  return {};
}

const OptionName* FindOption(std::string_view name) {
  for (const OptionName& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool AlreadyGiven(const CommandLine& line, Option option) {
  switch (option) {
    case Option::Roi:
      return line.roi.has_value();
    case Option::Json:
      return line.json;
    case Option::Log:
      return line.logScale;
    case Option::To:
      return line.to.has_value();
    case Option::Calibration:
      return line.calibration.has_value();
    case Option::Peak:
    case Option::At:
      return false;  // one for each peak
    case Option::Csv:
      return line.csv;
    case Option::Peaks:
      return line.drawPeaks;
    case Option::N42:
      return line.n42.has_value();
    case Option::Threshold:
    case Option::Fwhm:
    case Option::Tail:
      return (line.analysisGiven & AnalysisBit(option)) != 0;
  }
  return false;
}

// Sets the option's value; false with `error` for a bad or repeated one.
bool Apply(const OptionName& option, std::string_view value, CommandLine& line,
           std::string& error) {
  if (AlreadyGiven(line, option.option)) {
    error = std::string(option.name) + " is given twice";
    return false;
  }
  switch (option.option) {
    case Option::Roi:
      line.roi = ParseRoi(value, error);
      return line.roi.has_value();
    case Option::Json:
      line.json = true;
      return true;
    case Option::Log:
      line.logScale = true;
      return true;
    case Option::To:
      line.to = FormatOfName(value);
      if (!line.to) error = "--to '" + std::string(value) + "' is none of spc, dat, csv, spe, n42";
      return line.to.has_value();
    case Option::Calibration:
      line.calibration = ParseCoefficients(value, error);
      return line.calibration.has_value();
    case Option::Peak: {
      const std::optional<CalibrationPeak> peak = ParsePeak(value, error);
      if (peak) line.peaks.push_back(*peak);
      return peak.has_value();
    }
    default:
      return ApplyAnalysis(option.option, value, line, error);
  }
  return false;
}

bool CheckOperands(const CommandLine& line, std::string& error) {
  const std::size_t count = line.operands.size();
  switch (line.action) {
    case Action::Info:
      if (count >= 1) return true;
      error = "info needs at least one FILE";
      return false;
    case Action::Convert:
      if (line.to && count >= 2) return true;
      if (!line.to && count == 2) return true;
      error = line.to ? "convert --to FORMAT needs at least one IN and the DIR"
                      : "convert needs exactly IN and OUT (several inputs go with --to FORMAT)";
      return false;
    case Action::Plot:
      if (count == 2) return true;
      error = "plot needs exactly FILE and OUT.png";
      return false;
    case Action::Net:
      if (count >= 1) return true;
      error = "net needs at least one FILE";
      return false;
    case Action::Sum:
      if (count >= 2) return true;
      error = "sum needs at least one IN and the OUT";
      return false;
    case Action::Subtract:
      if (count == 3) return true;
      error = "subtract needs exactly GROSS, BACKGROUND and OUT";
      return false;
    case Action::Serve:
    case Action::Peaks:
      if (count == 1) return true;
      error = "peaks needs exactly one FILE";
      return false;
    case Action::Help:
    case Action::Version:
      break;
  }
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string_view>& args, CommandLine& line,
                      std::string& error) {
  line = CommandLine{};
  if (args.empty()) {
    error = "no command given";
    return false;
  }
  const std::string_view first = args.front();
  if (IsHelp(first) || first == "help") {
    line.action = Action::Help;
    return true;
  }
  if (first == "--version") {
    line.action = Action::Version;
    if (args.size() == 1) return true;
    error = "--version takes no arguments";
    return false;
  }
  // ---- serve: its own options (serve/serve_options.h) ----
  if (first == "serve") {
    const std::vector<std::string_view> rest(args.begin() + 1, args.end());
    if (std::any_of(rest.begin(), rest.end(), IsHelp)) return true;
    line.action = Action::Serve;
    return serve::ParseServeArguments(rest, line.serve, line.calibration, error);
  }
  // ---- end of serve ----
  bool known = false;
  for (const CommandName& command : kCommands) {
    if (command.name == first) {
      line.action = command.action;
      known = true;
    }
  }
  if (!known) {
    error = first.starts_with("-") ? "unknown option " + std::string(first)
                                   : "unknown command '" + std::string(first) + "'";
    return false;
  }

  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      line.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (IsHelp(arg)) {
      line = CommandLine{};
      return true;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const OptionName* option = FindOption(name);
    const NetOptionName* netOption = option == nullptr ? FindNetOption(name) : nullptr;
    if (option == nullptr && netOption == nullptr) {
      error = "unknown option " + std::string(name);
      return false;
    }
    if (option ? !Takes(line.action, option->option) : line.action != Action::Net) {
      error = std::string(CommandOf(line.action)) + " has no option " + std::string(name);
      return false;
    }
    std::string_view value;
    if (!(option ? option->takesValue : netOption->takesValue)) {
      if (equals != std::string_view::npos) {
        error = std::string(name) + " takes no value";
        return false;
      }
    } else if (!TakeOptionValue(args, i, value, error)) {
      return false;
    }
    if (option ? !Apply(*option, value, line, error)
               : !ApplyNetOption(*netOption, value, line.net, error))
      return false;
  }
  if (!SettleCalibration(line.peaks, line.calibration, error) || !CheckOperands(line, error) ||
      !CheckAnalysis(line, error))
    return false;
  if (line.action != Action::Net) return true;
  line.net.csv = line.csv;
  return FinishNetOptions(line.net, line.roi, error);
}

bool TakeOptionValue(const std::vector<std::string_view>& args, std::size_t& i,
                     std::string_view& value, std::string& error) {
  const std::string_view arg = args[i];
  const std::size_t equals = arg.find('=');
  if (equals != std::string_view::npos) {
    value = arg.substr(equals + 1);
  } else if (i + 1 < args.size()) {
    value = args[++i];
  } else {
    error = std::string(arg) + " needs a value";
    return false;
  }
  return true;
}

std::string UsageText() {
  return std::string() +
         "usage: spectro_tool info FILE... [--roi A:B] [--json]\n"
         "       spectro_tool convert IN OUT [CALIBRATION]\n"
         "       spectro_tool convert --to FORMAT IN... DIR [CALIBRATION]\n"
         "       spectro_tool plot FILE OUT.png [--log] [--roi A:B] [CALIBRATION]\n"
         "                         [--peaks [PEAK OPTIONS]]\n"
         "       spectro_tool peaks FILE [CALIBRATION] [PEAK OPTIONS] [--json | --csv]\n"
         "                         [--n42 OUT.n42]\n"
         "       spectro_tool net FILE... --roi A:B BACKGROUND [LIMITS] [--sensitivity S\n"
         "                    [--sensitivity-uncertainty U]] [--json | --csv]\n"
         "       spectro_tool sum IN... OUT\n"
         "       spectro_tool subtract GROSS BACKGROUND OUT\n"
         "       spectro_tool serve [--station NAME=PATH|[NAME=]PORT]... [--listen ADDR]\n"
         "                          [--token-file FILE] [--host-name NAME]... [CALIBRATION]\n"
         "       spectro_tool --help | --version\n"
         "\n"
         "Looks at, converts and plots the spectrometer's spectrum files: .SPC (binary)\n"
         "and .dat (text), each the exposure in seconds and the counts of channels 1 to\n"
         "256, where channel c holds the events of byte value c - 1.\n"
         "\n"
         "commands:\n"
         "  info FILE...        exposure, total counts, counts per second, peak channel\n"
         "    --roi A:B         also the sum of channels A to B (1 <= A <= B <= 256)\n"
         "    --json            JSON for scripts: an array of one object per file\n"
         "  convert IN OUT      IN (.SPC or .dat) into the format of OUT's extension\n"
         "    --to FORMAT       each IN into DIR under its own base name; FORMAT is one\n"
         "                      of spc, dat, csv, spe, n42\n"
         "  plot FILE OUT.png   the spectrum as a PNG picture\n"
         "    --log             counts on a logarithmic scale\n"
         "    --roi A:B         markers at channels A and B, and their sum\n"
         "    --peaks           the fitted peaks and their background over the bars\n"
         "  peaks FILE          finds the peaks and fits them by Poisson maximum\n"
         "                      likelihood: centroid, FWHM, net area, background under\n"
         "                      the peak (within 1.5 FWHM), each with its 1-sigma\n"
         "                      uncertainty, the significance and the fit's deviance\n"
         "    --json, --csv     the results for scripts and spreadsheets\n"
         "    --n42 OUT.n42     the spectrum with the peaks as N42 AnalysisResults\n"
         "                      (needs a CALIBRATION)\n"
         "  net FILE...         net counts and rate of channels A to B (--roi A:B), with\n"
         "                      uncertainty, decision threshold and detection limit\n"
         "    --sides W|L,R     BACKGROUND from side regions of W (or L and R) channels\n"
         "                      next to the ROI, scaled to its width\n"
         "    --continuum flat|linear  their mean level, or the line through the\n"
         "                      means of the two sides (linear, the default)\n"
         "    --background FILE BACKGROUND from a background spectrum, its ROI scaled\n"
         "                      by exposure (with --sides, both spectra use the sides)\n"
         "    --k-alpha K, --k-beta K  LIMITS: k(1-alpha), k(1-beta), 1.645 each\n"
         "    --currie          LIMITS: Currie's forms in place of ISO 11929\n"
         "    --sensitivity S   also the activity concentration in Bq/m3; S in the F9\n"
         "                      unit 10^-4 m3/Bq/s (counts/s per Bq/m3, times 10^-4)\n"
         "    --sensitivity-uncertainty U  the standard uncertainty of S (0)\n"
         "    --json, --csv     JSON, or CSV with one line per file, for scripts\n"
         "                      (FILE may be a .csv file written by subtract)\n"
         "  sum IN... OUT       channels and exposures added; OUT as for convert\n"
         "  subtract GROSS BACKGROUND OUT  GROSS less BACKGROUND scaled by exposure,\n"
         "                      with uncertainties; OUT .csv or .n42\n" +
         serve::ServeUsageText() +
         "\n"
         "PEAK OPTIONS, for peaks and plot --peaks:\n"
         "  --threshold Z       a found peak is reported when the search's filter and\n"
         "                      its fitted net area are both Z standard deviations\n"
         "                      above zero (default 3.3)\n"
         "  --fwhm F            the expected FWHM in channels (default 7): the search's\n"
         "                      filter, and the width of peaks too weak to fix their own\n"
         "  --tail auto|none|K  the low-energy tail: kept where the likelihood ratio\n"
         "                      supports it (auto, the default), never, or fixed to join\n"
         "                      K sigmas below the centre\n"
         "  --at CHANNEL        also fit a peak at CHANNEL (found or not); repeatable\n"
         "\n"
         "CALIBRATION, an energy scale for convert and plot, one of:\n"
         "  --calibration A,B[,C]  E = A + B*x + C*x^2 in keV, x the channel position\n"
         "                      from 0 as N42 and SPE files count it: channel c runs\n"
         "                      from x = c - 1 to x = c\n"
         "  --peak CHANNEL=KEV  a peak in CHANNEL (1 to 256, its middle) and its energy;\n"
         "                      two or more, fitted by least squares: a line through\n"
         "                      two, a parabola through three or more\n"
         "\n"
         "formats: .SPC and .dat (read and written), .csv, .spe (IAEA SPE) and .n42\n"
         "(ANSI N42.42-2012 XML), written only; the calibration goes into the last\n"
         "three. A .csv file opens in pandas with read_csv(FILE, skiprows=4).\n"
         "\n"
         "exit codes: 0 success, 1 a data error (a file missing, unreadable, not a\n"
         "spectrum file or not writable, or an exposure of 0 s for .n42, whose real\n"
         "time must be above 0), 2 a usage error. Nothing is written when a command\n"
         "fails.\n";
}

std::string VersionText() { return "spectro_tool " + std::string(ToolVersion()) + "\n"; }

}  // namespace spectro::tool
