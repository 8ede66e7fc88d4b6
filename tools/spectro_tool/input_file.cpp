#include "spectro_tool/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "measure/file_calls.h"
#include "measure/file_stream.h"
#include "spectro_tool/spectrum_decode.h"

namespace spectro::tool {
namespace {

// Non-blocking, so that a FIFO that took the file's place after the look does
// not wait for a writer; cleared once the file is known to be a regular one.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Why a path is not a file that can be read: none when it is a regular file.
std::string NotAFile(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "is a directory, not a spectrum file";
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  return {};
}

// Reads up to `most` bytes; false when a read failed.
bool ReadUpTo(int fd, std::uint64_t most, std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, STREAM_BUFFER_BYTES> buffer{};
  for (;;) {
    std::size_t got = 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), most - bytes.size()));
    if (want == 0) return true;
    if (!ReadBlock(fd, buffer.data(), want, got)) return false;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < want) return true;  // the end of the file
  }
}

}  // namespace

bool ReadInput(const std::string& path, FileFormat format, InputSpectrum& input,
               std::string& error) {
  input = InputSpectrum{};
  input.path = path;
  input.format = format;
  const std::string prefix = path + ": ";
  // Looked at before it is opened, so that what is a device is not opened.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = prefix + std::strerror(errno);
    return false;
  }
  if (std::string why = NotAFile(info); !why.empty()) {
    error = prefix + why;
    return false;
  }
  const int fd = file_calls::OpenFile(path.c_str(), kReadFlags, 0);
  if (fd < 0) {
    error = prefix + std::strerror(errno);
    return false;
  }
  // The name may have changed since the look: what was opened is looked at.
  if (fstat(fd, &info) != 0) {
    error = prefix + "cannot be read: " + std::strerror(errno);
    file_calls::CloseFile(fd);
    return false;
  }
  if (std::string why = NotAFile(info); !why.empty()) {
    error = prefix + why;
    file_calls::CloseFile(fd);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  bool read = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  std::vector<std::uint8_t> bytes;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (read) {
    // A .dat file too large to be a spectrum is not read: its size tells.
    const std::uint64_t most = format == FileFormat::Spc    ? SPC_FILE_BYTES
                               : size > DAT_MOST_FILE_BYTES ? 0
                                                            : DAT_MOST_FILE_BYTES;
    read = ReadUpTo(fd, most, bytes);
  }
  const int readErrno = errno;
  file_calls::CloseFile(fd);
  if (!read) {
    error = prefix + "cannot be read: " + std::strerror(readErrno);
    return false;
  }

  Decoded decoded;
  if (format == FileFormat::Spc) {
    decoded = DecodeSpcFile(bytes, size);
  } else {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    decoded = DecodeDatFile(text, size);
  }
  if (!decoded.ok) {
    error = prefix + decoded.problem;
    return false;
  }
  input.words = decoded.words;
  input.modifiedTime = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  if (!decoded.warning.empty()) input.warning = prefix + decoded.warning;
  return true;
}

}  // namespace spectro::tool
