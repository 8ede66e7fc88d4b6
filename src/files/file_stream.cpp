#include "files/file_stream.h"

#include <cerrno>

#include "files/file_calls.h"

namespace spectro {

bool ReadBlock(int fd, void* buffer, std::size_t size, std::size_t& got) {
  auto* bytes = static_cast<char*>(buffer);
  got = 0;
  while (got < size) {
    const ssize_t n = file_calls::ReadFile(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteBlock(int fd, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = file_calls::WriteFile(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // nothing written, and no reason given
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Put(OutStream& stream, std::string_view text) {
  for (const char c : text) {
    if (stream.used == stream.buffer.size() && !Flush(stream)) return;
    stream.buffer[stream.used++] = c;
  }
}

bool Flush(OutStream& stream) {
  if (!stream.failed && stream.used > 0) {
    stream.failed = !WriteBlock(stream.fd, stream.buffer.data(), stream.used);
  }
  stream.used = 0;
  return !stream.failed;
}

}  // namespace spectro
