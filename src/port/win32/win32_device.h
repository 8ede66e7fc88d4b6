// What the Win32 serial device shows of itself, for tests. The device itself
// is reached through serial_device.h. Any thread.
//
// The device is the port that the environment variable SPECTRO_DEVICE names
// (COM7 or \\.\COM7), else the build's PORT_WINDOWS_DEVICE. A reader thread
// delivers what it receives. When the device fails while open (a read fails:
// a USB adapter pulled out, the line's other end gone: the driver no longer
// answers ClearCommError for it, or the read's error says so), the port is
// told once, the handle is closed, and the thread tries the same name with the
// same line every REOPEN_INTERVAL_MS, sleeping in between, until the device is
// back. A read that ends with nothing while the driver still answers (its
// time-out, or a driver that returns early) is no loss.
#pragma once

#include <cstdint>

namespace spectro {

inline constexpr int REOPEN_INTERVAL_MS = 500;

// Successful opens since the device was reset, the reopens after a failure
// included.
std::uint32_t SerialDeviceOpenCount();

// True while the device is open and has not failed.
bool SerialDeviceConnected();

// Reads that ended with nothing while the driver still answered for the port,
// since the device was reset.
std::uint32_t SerialDeviceEmptyReads();

}  // namespace spectro
