// What the tty serial device shows of itself, for tests. The device itself is
// reached through serial_device.h. Any thread.
//
// The device is the path in the environment variable SPECTRO_DEVICE, else the
// build's PORT_DEFAULT_DEVICE. A reader thread delivers what it receives. When
// the device fails while open (a hang-up or an I/O error: a USB adapter pulled
// out, a pseudo-terminal whose master closed), the port is told once, and the
// thread tries the same path with the same line every REOPEN_INTERVAL_MS,
// sleeping in between, until the device is back. A pseudo-terminal that failed
// is held until then, so that its number goes to no other terminal that the
// path would then name.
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
