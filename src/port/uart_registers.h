// Register offsets and bits of the 8250-family UART and of the master 8259
// interrupt controller, as the serial port code programs them.
#pragma once

#include <cstdint>

namespace spectro {

// ---- 8250 UART: register offsets from PORT_BASE ----
inline constexpr std::uint16_t UART_RBR = 0;  // read: received byte
inline constexpr std::uint16_t UART_THR = 0;  // write: byte to send
inline constexpr std::uint16_t UART_DLL = 0;  // divisor low byte, while LCR_DIVISOR_LATCH is set
inline constexpr std::uint16_t UART_IER = 1;  // interrupt enable
inline constexpr std::uint16_t UART_DLM = 1;  // divisor high byte, while LCR_DIVISOR_LATCH is set
inline constexpr std::uint16_t UART_IIR = 2;  // interrupt identification; never used
inline constexpr std::uint16_t UART_LCR = 3;  // line control
inline constexpr std::uint16_t UART_MCR = 4;  // modem control
inline constexpr std::uint16_t UART_LSR = 5;  // line status
inline constexpr std::uint16_t UART_MSR = 6;  // modem status; never used
inline constexpr std::uint16_t UART_SCR = 7;  // scratch; never used

// Interrupt enable register (IER) bits.
inline constexpr std::uint8_t IER_NONE = 0x00;
inline constexpr std::uint8_t IER_RECEIVED_DATA = 0x01;  // received data available
inline constexpr std::uint8_t IER_THR_EMPTY = 0x02;
inline constexpr std::uint8_t IER_LINE_STATUS = 0x04;
inline constexpr std::uint8_t IER_MODEM_STATUS = 0x08;

// Line control register (LCR) bits.
inline constexpr std::uint8_t LCR_WORD_LENGTH_MASK = 0x03;  // data bits - 5
inline constexpr std::uint8_t LCR_WORD_5_BITS = 0x00;
inline constexpr std::uint8_t LCR_WORD_6_BITS = 0x01;
inline constexpr std::uint8_t LCR_WORD_7_BITS = 0x02;
inline constexpr std::uint8_t LCR_WORD_8_BITS = 0x03;
inline constexpr std::uint8_t LCR_TWO_STOP_BITS = 0x04;
inline constexpr std::uint8_t LCR_PARITY_ENABLE = 0x08;
inline constexpr std::uint8_t LCR_EVEN_PARITY = 0x10;
inline constexpr std::uint8_t LCR_STICK_PARITY = 0x20;
inline constexpr std::uint8_t LCR_BREAK = 0x40;
inline constexpr std::uint8_t LCR_DIVISOR_LATCH = 0x80;  // +0 and +1 reach DLL and DLM
// 8 data bits, no parity, 1 stop bit, no break, divisor latch off.
inline constexpr std::uint8_t LCR_8N1 = LCR_WORD_8_BITS;

// Modem control register (MCR) bits.
inline constexpr std::uint8_t MCR_DTR = 0x01;
inline constexpr std::uint8_t MCR_RTS = 0x02;
inline constexpr std::uint8_t MCR_OUT1 = 0x04;
inline constexpr std::uint8_t MCR_OUT2 = 0x08;  // on the PC: the UART's interrupt to the 8259
inline constexpr std::uint8_t MCR_LOOPBACK = 0x10;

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
// The conditions that the transmit path reports after writing a byte.
inline constexpr std::uint8_t LSR_SEND_ERRORS = LSR_OVERRUN_ERROR | LSR_BREAK;
// An idle transmitter: holding and shift register empty.
inline constexpr std::uint8_t LSR_TRANSMITTER_IDLE = LSR_THR_EMPTY | LSR_TRANSMITTER_EMPTY;
// The status a cleanly received byte is read with.
inline constexpr std::uint8_t LSR_CLEAN_BYTE = LSR_DATA_READY | LSR_TRANSMITTER_IDLE;

// The UART's clock divided by 16: the line speed for a divisor of 1.
inline constexpr std::uint32_t UART_BAUD_BASE = 115200;
// 115200 / 96 = 1200 baud.
inline constexpr std::uint16_t DIVISOR_1200_BAUD = 96;
inline constexpr std::uint8_t DIVISOR_1200_BAUD_LOW = DIVISOR_1200_BAUD & 0xFF;
inline constexpr std::uint8_t DIVISOR_1200_BAUD_HIGH = DIVISOR_1200_BAUD >> 8;

// ---- master 8259 interrupt controller ----
inline constexpr std::uint16_t PIC_COMMAND_PORT = 0x20;
inline constexpr std::uint16_t PIC_MASK_PORT = 0x21;  // a set bit masks its input
inline constexpr std::uint8_t PIC_EOI = 0x20;         // non-specific end of interrupt
inline constexpr std::uint8_t PIC_MASK_ALL = 0xFF;

}  // namespace spectro
