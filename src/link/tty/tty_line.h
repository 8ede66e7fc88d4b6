// A Linux tty set up as the line the UART registers describe. Main thread or
// the tty reader; plain system calls, no state of its own.
#pragma once

#include <cstdint>
#include <string>

#include "link/serial_device.h"

namespace spectro {

// Opens `path` non-blocking and exclusively (TIOCEXCL), in raw mode with the
// speed the divisor gives and the character format of LCR, receiver on, modem
// lines ignored for carrier, no flow control of any kind, parity and framing
// errors and breaks marked in the input (PARMRK), DTR and RTS as MCR gives them
// where the device has modem lines, HUPCL off so that DTR stays on after close;
// then discards the input that waited. Returns the descriptor, or -1 with
// `reason` saying why.
int OpenTtyLine(const std::string& path, const LineSettings& line, std::string& reason);

// The overruns that the driver has counted on the descriptor (hardware and
// buffer), or -1 when the driver keeps no such counters (a pseudo-terminal).
long long TtyOverrunCount(int fd);

}  // namespace spectro
