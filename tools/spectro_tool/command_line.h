// The command line of spectro_tool:
//   spectro_tool info FILE... [--roi A:B] [--json]
//   spectro_tool convert IN OUT [CALIBRATION]
//   spectro_tool convert --to FORMAT IN... DIR [CALIBRATION]
//   spectro_tool plot FILE OUT.png [--log] [--roi A:B] [CALIBRATION] [--peaks [PEAK OPTIONS]]
//   spectro_tool peaks FILE [CALIBRATION] [PEAK OPTIONS] [--json | --csv] [--n42 OUT]
//   spectro_tool net FILE... --roi A:B BACKGROUND [LIMITS] [--sensitivity S]
//                [--json | --csv]                  (analysis/net_options.h)
//   spectro_tool sum IN... OUT
//   spectro_tool subtract GROSS BACKGROUND OUT
//   spectro_tool serve [OPTIONS] (serve/serve_options.h)
//   spectro_tool --help | --version
// where CALIBRATION is --calibration A,B[,C] or two or more --peak CHANNEL=KEV
// (energy_calibration.h) and PEAK OPTIONS are --threshold Z, --fwhm F,
// --tail auto|none|K and --at CHANNEL (analysis/peak_settings.h). Options may stand anywhere after
// the command; "--" ends them. A value follows its option as the next argument or after "=".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectro_tool/analysis/net_options.h"
#include "spectro_tool/analysis/peak_analysis.h"
#include "spectro_tool/energy_calibration.h"
#include "spectro_tool/file_format.h"
#include "spectro_tool/roi.h"
#include "spectro_tool/serve/serve_options.h"

namespace spectro::tool {

enum class Action : std::uint8_t {
  Help,
  Version,
  Info,
  Convert,
  Plot,
  Net,
  Sum,
  Subtract,
  Serve,
  Peaks
};

struct CommandLine {
  Action action = Action::Help;
  std::vector<std::string> operands;  // files and the directory, in order
  std::optional<Roi> roi;
  bool json = false;
  bool logScale = false;
  std::optional<FileFormat> to;  // convert --to FORMAT
  // From --calibration, or fitted to the --peak pairs once all are read.
  std::optional<EnergyCalibration> calibration;
  std::vector<CalibrationPeak> peaks;  // --peak, in the order given
  // ---- net ----
  NetOptions net;
  serve::ServeOptions serve;  // serve's own options

  // ---- the peak analysis: peaks, and plot --peaks ----
  bool csv = false;
  bool drawPeaks = false;          // plot --peaks
  std::optional<std::string> n42;  // peaks --n42 OUT
  analysis::AnalysisSettings analysis;
  unsigned analysisGiven = 0;  // the analysis options given, a bit each
};

// The arguments after the program's name. False, with the reason in `error`,
// for a usage error: an unknown command or option, an option that the command
// does not take or that is given twice (all but --peak), a missing or bad
// value, a calibration that is none (one --peak, --peak with --calibration,
// peaks that give no rising fit), or the wrong number of operands. Extensions are the commands' to
// check.
bool ParseCommandLine(const std::vector<std::string_view>& args, CommandLine& line,
                      std::string& error);

// The value of the option args[i]: what follows its "=", or else the next
// argument, which it then takes (i moves on to it). False, with "NAME needs
// a value", when there is none.
bool TakeOptionValue(const std::vector<std::string_view>& args, std::size_t& i,
                     std::string_view& value, std::string& error);

// What --help prints.
std::string UsageText();
// What --version prints: "spectro_tool" and the version, one line.
std::string VersionText();

}  // namespace spectro::tool
