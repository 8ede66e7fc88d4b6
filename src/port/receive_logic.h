// The receive path's byte logic: what one received byte does to the shared
// acquisition state, given the line status it arrived with.
//
// Thread: the receive path only (the serial reader thread, or the main thread in
// the headless build); never two calls at once. A call does a fixed small amount
// of work on atomics: it never allocates, waits, draws or sends.
#pragma once

#include <cstdint>

namespace spectro {

// The word that ends a memory read-out; it is never stored as data.
inline constexpr std::uint16_t READOUT_TERMINATOR = 0xFFFF;

// `readoutIndex` stops counting here, one past the last slot of the spectrum, so
// that it can never wrap to a negative index however many words arrive.
inline constexpr std::int16_t READOUT_INDEX_LIMIT = 257;

// Records a line error from `lineStatus`, then, by the mode flags read once:
// idle drops the byte, a live measurement counts it in channel data + 1
// (saturating at 65535 and setting `countOverflow`), a read-out pairs it into
// words, high byte first, until the terminator word sets `readoutDone`.
void ProcessReceivedByte(std::uint8_t lineStatus, std::uint8_t data) noexcept;

}  // namespace spectro
