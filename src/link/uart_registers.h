// Register offsets and bits of the 8250-family UART and of the master 8259
// interrupt controller, as the serial port code programs them.
#pragma once

#include <cstdint>

namespace spectro {

// Line status register (LSR) bits.
inline constexpr std::uint8_t LSR_DATA_READY = 0x01;
inline constexpr std::uint8_t LSR_OVERRUN_ERROR = 0x02;
inline constexpr std::uint8_t LSR_PARITY_ERROR = 0x04;
inline constexpr std::uint8_t LSR_FRAMING_ERROR = 0x08;
inline constexpr std::uint8_t LSR_BREAK = 0x10;
inline constexpr std::uint8_t LSR_THR_EMPTY = 0x20;
inline constexpr std::uint8_t LSR_TRANSMITTER_EMPTY = 0x40;

// The conditions that mark a received byte as damaged.
inline constexpr std::uint8_t LSR_RECEIVE_ERRORS =
    LSR_OVERRUN_ERROR | LSR_PARITY_ERROR | LSR_FRAMING_ERROR | LSR_BREAK;

}  // namespace spectro
