// Blocks and buffered streams on open files, through the file calls of
// file_calls.h. Calls interrupted by a signal are repeated; a short read or
// write goes on with the rest. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace spectro {

inline constexpr std::size_t STREAM_BUFFER_BYTES = 4096;

// Reads until `size` bytes are in or the file ends; `got` tells how many came.
// False when a read failed.
bool ReadBlock(int fd, void* buffer, std::size_t size, std::size_t& got);
// Writes all `size` bytes; false when a write failed or wrote nothing.
bool WriteBlock(int fd, const void* buffer, std::size_t size);

// Text written through a buffer: Put collects, and writes a full buffer out;
// Flush writes the rest. After the first failed write nothing more is
// written and Flush returns false.
struct OutStream {
  int fd = -1;
  std::array<char, STREAM_BUFFER_BYTES> buffer{};
  std::size_t used = 0;
  bool failed = false;
};
void Put(OutStream& stream, std::string_view text);
bool Flush(OutStream& stream);

}  // namespace spectro
