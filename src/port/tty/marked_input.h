// Decoding of the input that the kernel's tty layer marks (PARMRK): a byte
// received with a parity or framing error comes as 0xFF 0x00 X, a break as
// 0xFF 0x00 0x00, and a data byte 0xFF is doubled to 0xFF 0xFF. Overruns are
// not marked in the stream; the driver counts them, and the byte decoded next
// carries the overrun bit.
//
// Thread: one decoder belongs to one reader. Pure logic, no system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spectro {

// A received byte with the line status the UART would have shown with it.
struct LineByte {
  std::uint8_t lineStatus;
  std::uint8_t data;
  friend bool operator==(const LineByte&, const LineByte&) = default;
};

// Where a marking stands between two chunks of input.
struct MarkDecoder {
  enum class State : std::uint8_t { Data, Escape, Marked };
  State state = State::Data;
  bool overrunPending = false;
};

// Decodes one chunk. `out` needs room for input.size() + 1 bytes (a marking
// cut at the end of the previous chunk can complete here). Returns how many
// bytes it wrote. A marked byte shows LSR_FRAMING_ERROR (the marking does not
// tell parity from framing; the line has no parity), a break LSR_BREAK.
std::size_t DecodeMarkedInput(MarkDecoder& decoder, std::span<const std::uint8_t> input,
                              std::span<LineByte> out) noexcept;

// The driver counted an overrun: the next byte decoded shows LSR_OVERRUN_ERROR.
void NoteOverrun(MarkDecoder& decoder) noexcept;

}  // namespace spectro
