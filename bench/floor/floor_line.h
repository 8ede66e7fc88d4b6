// The floor reference's line: the serial device SPECTRO_DEVICE names (else the
// build's own), set up as the program sets up its line, and read on the one
// thread the floor reference has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spectro::bench {

// False, with a line on stderr, when the device cannot be had.
bool OpenFloorLine();

// Waits for received bytes and gives them (the data bytes, as the program's
// reader decodes them); 0 when the line has failed. Keeps the window alive
// meanwhile where the platform needs that (Windows: its messages).
std::size_t WaitForFloorBytes(std::span<std::uint8_t> into);

}  // namespace spectro::bench
