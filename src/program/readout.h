// F8: the memory read-out. The instrument is sent CMD_READ_MEMORY and answers
// with the spectrum it holds, as words that the receive path stores from
// spectrum[0] on; the acquisition monitor reports the end. A second F8 stops
// it. Main thread only.
#pragma once

#include <cstdint>

namespace spectro {

inline constexpr std::uint8_t CMD_READ_MEMORY = 0x37;

// Sends CMD_READ_MEMORY, then stops a running read-out ("RS-reading
// terminated"), or clears the spectrum and starts one. Between the command and
// the mode flags nothing waits or presents the screen: the answer can begin
// within milliseconds.
void ToggleReadout();

}  // namespace spectro
