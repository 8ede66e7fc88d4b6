/*
 * Converts the stored spectrum between its two byte orders: a file's low-byte-first words become a
 * Memory, and a Memory becomes the high-byte-first stream sent on the line. Faults are applied to
 * that stream alone, so the Memory stays intact for the next transfer.
 */
#include "memory_transfer.h"

#include <cstdio>

namespace sim {

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "instrument_sim: cannot read %s\n", path.c_str());
    return false;
  }
  bytes.clear();
  std::uint8_t buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) std::fprintf(stderr, "instrument_sim: cannot read %s\n", path.c_str());
  return !failed;
}

std::optional<Memory> ReadSpcFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return std::nullopt;
  if (bytes.size() != SPC_FILE_BYTES) {
    std::fprintf(stderr, "instrument_sim: %s has %zu bytes, not %zu\n", path.c_str(), bytes.size(),
                 SPC_FILE_BYTES);
    return std::nullopt;
  }
  Memory memory{};
  for (std::size_t w = 0; w < memory.size(); ++w) {
    const unsigned low = bytes[2 * w];
    const unsigned high = bytes[2 * w + 1];
    // Bytes 0x58 0x02 give 0x0258, which is 600.
    memory[w] = static_cast<std::uint16_t>(high << 8 | low);
  }
  return memory;
}

std::vector<std::uint8_t> TransferBytes(const Memory& memory, const TransferFaults& faults) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * (memory.size() + 1));
  auto put = [&bytes](std::uint16_t word) {
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));  // high byte first
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
  };
  // An empty ffffWord equals no index, so every word then goes out unchanged.
  for (std::size_t w = 0; w < memory.size(); ++w)
    put(faults.ffffWord == w ? TERMINATOR_WORD : memory[w]);
  put(TERMINATOR_WORD);
  // Done last, so the index counts bytes of the finished stream; 514 and 515 are the terminator's.
  if (faults.dropByte && *faults.dropByte < bytes.size()) {
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(*faults.dropByte));
  }
  return bytes;
}

}  // namespace sim
