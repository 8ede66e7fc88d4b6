#include "spectro_tool/program_arguments.h"

namespace spectro::tool {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void WriteStreamsAsBytes() {}

}  // namespace spectro::tool
