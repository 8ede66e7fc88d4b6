// The simulator's end of the serial line: a pseudo-terminal (optionally linked
// at a given path) or a serial device, set to 1200 baud, 8N1, raw, no flow
// control; or a Unix stream socket, the host side of a virtual machine's
// serial port, which has no line settings and no pace of its own. The
// descriptor is non-blocking.
#pragma once

#include <string>

namespace sim {

struct Line {
  int fd = -1;            // the pseudo-terminal's master, or the device
  int slaveFd = -1;       // held open so that the master never sees a hang-up
  std::string slavePath;  // the pseudo-terminal's own name
  std::string path;       // what a program is to open
  std::string linkPath;   // the symlink made, removed by CloseLine
  bool socket = false;    // a stream socket: end of file means the other side is gone
};

// Returns false after writing the reason on stderr.
bool OpenPseudoTerminal(const std::string& linkPath, Line& line);
bool OpenDevice(const std::string& devicePath, Line& line);
bool ConnectSocket(const std::string& socketPath, Line& line);
void CloseLine(Line& line);

}  // namespace sim
