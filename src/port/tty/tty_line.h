// A Linux tty set up as the line the UART registers describe. Main thread or
// the tty reader; plain system calls, no state of its own.
#pragma once

#include <cstdint>
#include <string>

#include "port/serial_device.h"

namespace spectro {

// Opens `path` non-blocking and exclusively, in raw mode with the
// speed the divisor gives and the character format of LCR, receiver on, modem
// lines ignored for carrier, no flow control of any kind, parity and framing
// errors and breaks marked in the input (PARMRK), DTR and RTS as MCR gives them
// where the device has modem lines, HUPCL off so that DTR stays on after close;
// then discards the input that waited. Returns the descriptor, or -1 with
// `reason` saying why.
//
// Exclusive: an flock(2) lock (LOCK_EX) on the open device, which keeps out
// every program that locks the device too, root included, and TIOCEXCL, which
// keeps out any open by a process without CAP_SYS_ADMIN. The lock lasts as long as the descriptor
// (or a duplicate of it) stays open. A device that another program holds
// either way is refused with the reason "in use by another program", before
// anything of its line is changed.
int OpenTtyLine(const std::string& path, const LineSettings& line, std::string& reason);

// The overruns that the driver has counted on the descriptor (hardware and
// buffer), or -1 when the driver keeps no such counters (a pseudo-terminal).
long long TtyOverrunCount(int fd);

// The bytes that the driver has received on the descriptor, counted from some
// moment before it was opened, or -1 when it keeps no such counter (a
// pseudo-terminal).
long long TtyReceivedCount(int fd);

}  // namespace spectro
