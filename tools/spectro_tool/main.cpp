// spectro_tool: looks at, converts and plots the spectrometer's spectrum files
// from the command line (command_line.h).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "spectro_tool/commands.h"
#include "spectro_tool/exit_codes.h"
#include "spectro_tool/program_arguments.h"

int main(int argc, char** argv) {
  spectro::tool::WriteStreamsAsBytes();
  const std::vector<std::string> arguments = spectro::tool::ProgramArguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  const spectro::tool::Outcome outcome = spectro::tool::RunTool(args);
  std::fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
  const bool written =
      std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout) == outcome.out.size() &&
      std::fflush(stdout) == 0;
  if (!written) {
    std::fputs("spectro_tool: cannot write to standard output\n", stderr);
    if (outcome.exitCode == spectro::tool::EXIT_CODE_SUCCESS)
      return spectro::tool::EXIT_CODE_DATA_ERROR;
  }
  return outcome.exitCode;
}
