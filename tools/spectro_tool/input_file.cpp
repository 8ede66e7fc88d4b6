#include "spectro_tool/input_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/file_calls.h"
#include "files/file_stream.h"
#include "files/file_system.h"
#include "spectro_tool/spectrum_decode.h"

namespace spectro::tool {
namespace {

// Why a path is not a file that can be read: none when it was opened.
std::string NotAFile(OpenResult result) {
  switch (result) {
    case OpenResult::kOpened:
      return {};
    case OpenResult::kDirectory:
      return "is a directory, not a spectrum file";
    case OpenResult::kNotRegular:
      return "is not a regular file";
    case OpenResult::kFailed:
      break;
  }
  return std::strerror(errno);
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
  OpenedFile opened;
  if (std::string why = NotAFile(OpenRegularFile(PathFromText(path), opened)); !why.empty()) {
    error = prefix + why;
    return false;
  }
  const int fd = opened.fd;
  bool read = true;
  std::vector<std::uint8_t> bytes;
  const std::uint64_t size = opened.size;
  if (read) {
    // A .dat file too large to be a spectrum is not read: its size tells.
    const std::uint64_t most = format == FileFormat::Spc    ? SPC_FILE_BYTES
                               : format == FileFormat::Live ? LIVE_SNAPSHOT_BYTES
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
  } else if (format == FileFormat::Live) {
    decoded = DecodeLiveFile(bytes, size);
  } else {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    decoded = DecodeDatFile(text, size);
  }
  if (!decoded.ok) {
    error = prefix + decoded.problem;
    return false;
  }
  input.words = decoded.words;
  input.live = decoded.live;
  input.modifiedTime = opened.modifiedSeconds;
  if (!decoded.warning.empty()) input.warning = prefix + decoded.warning;
  return true;
}

bool ReadSmallFile(const std::string& path, std::uint64_t most, std::string& text,
                   std::int64_t& modifiedTime, std::string& error) {
  const std::string prefix = path + ": ";
  OpenedFile opened;
  if (std::string why = NotAFile(OpenRegularFile(PathFromText(path), opened)); !why.empty()) {
    error = prefix + why;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  const bool small = opened.size <= most;
  const bool read = small && ReadUpTo(opened.fd, most + 1, bytes);
  const int readErrno = errno;
  file_calls::CloseFile(opened.fd);
  if (!small || bytes.size() > most) {
    error = prefix + "larger than " + std::to_string(most) + " bytes";
    return false;
  }
  if (!read) {
    error = prefix + "cannot be read: " + std::strerror(readErrno);
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  modifiedTime = opened.modifiedSeconds;
  return true;
}

}  // namespace spectro::tool
