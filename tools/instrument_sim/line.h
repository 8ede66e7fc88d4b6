// The simulator's end of the serial line: a pseudo-terminal (optionally linked
// at a given path) or a serial device, set to 1200 baud, 8N1, raw, no flow
// control. The descriptor is non-blocking.
#pragma once

#include <string>

namespace sim {

struct Line {
  int fd = -1;            // the pseudo-terminal's master, or the device
  int slaveFd = -1;       // held open so that the master never sees a hang-up
  std::string slavePath;  // the pseudo-terminal's own name
  std::string path;       // what a program is to open
  std::string linkPath;   // the symlink made, removed by CloseLine
};

// Returns false after writing the reason on stderr.
bool OpenPseudoTerminal(const std::string& linkPath, Line& line);
bool OpenDevice(const std::string& devicePath, Line& line);
void CloseLine(Line& line);

}  // namespace sim
