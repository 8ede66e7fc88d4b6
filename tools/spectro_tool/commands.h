// The tool's commands, run on a parsed command line. Each gives its exit code
// and what it has to say, for main to print; everything else they do is on
// the files named. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "spectro_tool/command_line.h"

namespace spectro::tool {

struct Outcome {
  int exitCode = 0;
  std::string out;  // for stdout
  std::string err;  // for stderr: errors and warnings, a line each
};

Outcome RunInfo(const CommandLine& line);
Outcome RunConvert(const CommandLine& line);
Outcome RunPlot(const CommandLine& line);
// ---- analysis/ ----
Outcome RunNet(const CommandLine& line);
Outcome RunSum(const CommandLine& line);
Outcome RunSubtract(const CommandLine& line);
// Serves until SIGINT or SIGTERM (serve/serve_command.cpp); it prints where it
// listens on stdout as soon as it does, and its outcome holds only errors.
Outcome RunServe(const CommandLine& line);
Outcome RunPeaks(const CommandLine& line);  // analysis/peaks_command.cpp

// The whole tool: the arguments after the program's name.
Outcome RunTool(const std::vector<std::string_view>& args);

}  // namespace spectro::tool
