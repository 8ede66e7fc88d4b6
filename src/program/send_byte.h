// SendByte: one byte to the instrument, the way every command goes out.
// Main flow only; the port must have been set up (port/serial_port.h).
#pragma once

#include <cstdint>

namespace spectro {

// Writes `value` to the transmitter at once; when the line status read after it
// shows an overrun or a break (a byte the device did not take shows as an
// overrun), shows "rs232 write error" on the message line.
void SendByte(std::uint8_t value);

}  // namespace spectro
