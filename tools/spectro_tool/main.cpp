// spectro_tool: looks at, converts and plots the spectrometer's spectrum files
// from the command line (command_line.h).
#include <cstdio>
#include <string_view>
#include <vector>

#include "spectro_tool/commands.h"
#include "spectro_tool/exit_codes.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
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
