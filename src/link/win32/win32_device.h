// What the Win32 serial device shows of itself, for tests. The device itself
// is reached through serial_device.h. Any thread.
//
// The device is the port that the environment variable SPECTRO_DEVICE names
// (COM7 or \\.\COM7), else the build's PORT_WINDOWS_DEVICE. A reader thread
// delivers what it receives. When the device fails while open (a read fails:
// a USB adapter pulled out, the line's other end gone), the port is told once,
// the handle is closed, and the thread tries the same name with the same line
// every REOPEN_INTERVAL_MS, sleeping in between, until the device is back.
#pragma once

#include <cstdint>

namespace spectro {

inline constexpr int REOPEN_INTERVAL_MS = 500;

// Successful opens since the device was reset, the reopens after a failure
// included.
std::uint32_t SerialDeviceOpenCount();

// True while the device is open and has not failed.
bool SerialDeviceConnected();

}  // namespace spectro
