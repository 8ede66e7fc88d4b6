// The instrument's memory and its transfer on the line: 257 words, each high
// byte first, then the terminator word 0xFFFF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spectrum_shape.h"

namespace sim {

inline constexpr std::size_t SPC_FILE_BYTES = 514;
inline constexpr std::uint16_t TERMINATOR_WORD = 0xFFFF;

using Memory = std::array<std::uint16_t, MEMORY_WORDS>;

// The whole content of a file. Returns false, after writing the reason on
// stderr, when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// A .SPC file: 257 words, least significant byte first. Returns nothing, after
// writing the reason on stderr, when it cannot be read or is not 514 bytes.
std::optional<Memory> ReadSpcFile(const std::string& path);

struct TransferFaults {
  std::optional<std::size_t> dropByte;  // index into the transfer's bytes
  std::optional<std::size_t> ffffWord;  // word index 0..256
};

// The bytes of one transfer of `memory`, with the faults asked for.
std::vector<std::uint8_t> TransferBytes(const Memory& memory, const TransferFaults& faults);

}  // namespace sim
