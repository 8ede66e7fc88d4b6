// A Win32 communications port set up as the line the UART registers describe.
// Main thread or the device's reader; plain system calls, no state of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "port/serial_device.h"

namespace spectro {

// The device path for a port name: a bare name (COM7, com12) becomes
// \\.\COM7, which reaches every port number; a path (\\.\COM7 or any other)
// stays as it is. Pure, any thread.
std::wstring ComDevicePath(std::string_view name);

// `dcb` (as GetCommState gave it) set to the speed the divisor gives and the
// character format of LCR: binary, no flow control of any kind (neither CTS,
// DSR, XON/XOFF nor DSR sensitivity), no error or null character replacement,
// no abort on errors, DTR and RTS as MCR gives them (on or off, never
// handshake). False when the divisor gives no speed. Pure, any thread.
bool MakeLineControl(const LineSettings& line, DCB& dcb);

// Opens `path` overlapped and exclusively (Win32 COM handles are never
// shared), sets up its queues, the line (MakeLineControl), the read time-outs
// (a read returns as soon as a byte is there, or empty after
// READ_IDLE_TIMEOUT_MS; Wine keeps neither and fills the whole buffer, so the
// reader asks only for the bytes ClearCommError says are waiting, or one), DTR
// and RTS where the driver can set them, then discards the input that waited
// and the errors. Returns the handle, or
// INVALID_HANDLE_VALUE with `reason` saying why ("in use by another program"
// when another holds it).
HANDLE OpenComLine(const std::wstring& path, const LineSettings& line, std::string& reason);

inline constexpr DWORD READ_IDLE_TIMEOUT_MS = 200;

// What ClearCommError tells of the line.
struct LineCondition {
  // False when the driver does not answer for the port any more (a USB
  // adapter pulled out, the line's other end hung up): the port is gone.
  bool answered = false;
  // The line errors the driver noted since the last call (framing, parity,
  // overrun, break), as line-status bits; 0 when there were none or the driver
  // cannot tell.
  std::uint8_t errors = 0;
  DWORD queued = 0;  // received bytes waiting in the driver
};
// Takes the line's condition; the errors are cleared.
LineCondition TakeLineCondition(HANDLE port);

}  // namespace spectro
