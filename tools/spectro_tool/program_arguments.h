// The command line and the standard streams as the tool needs them, from the
// platform: the arguments as UTF-8 text (on Windows taken from the UTF-16
// command line, on Linux as they come), and stdout and stderr writing bytes
// as they are (Windows' C runtime would turn LF into CR LF). Called once, at
// the start of main.
#pragma once

#include <string>
#include <vector>

namespace spectro::tool {

// The arguments after the program's name.
std::vector<std::string> ProgramArguments(int argc, char** argv);
void WriteStreamsAsBytes();

}  // namespace spectro::tool
