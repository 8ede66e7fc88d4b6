#include "spectro_tool/command_support.h"
#include "spectro_tool/commands.h"
#include "spectro_tool/exit_codes.h"

namespace spectro::tool {

Outcome RunTool(const std::vector<std::string_view>& args) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(args, line, error)) return UsageError(error);
  switch (line.action) {
    case Action::Help:
      return Outcome{EXIT_CODE_SUCCESS, UsageText(), {}};
    case Action::Version:
      return Outcome{EXIT_CODE_SUCCESS, VersionText(), {}};
    case Action::Info:
      return RunInfo(line);
    case Action::Convert:
      return RunConvert(line);
    case Action::Plot:
      return RunPlot(line);
    case Action::Net:
      return RunNet(line);
    case Action::Sum:
      return RunSum(line);
    case Action::Subtract:
      return RunSubtract(line);
    case Action::Serve:
      return RunServe(line);
    case Action::Peaks:
      return RunPeaks(line);
  }
  return UsageError("no command given");
}

}  // namespace spectro::tool
