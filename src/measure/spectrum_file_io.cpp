#include "measure/spectrum_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <optional>

#include "measure/dat_reader.h"
#include "measure/file_calls.h"
#include "measure/file_names.h"
#include "measure/file_replacement.h"
#include "measure/file_stream.h"

namespace spectro {
namespace {

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;

// The file a load reads, opened for reading only; -1 when there is none.
int OpenForLoad(std::string_view name) {
  const std::optional<std::filesystem::path> path = FindFileForLoad(name);
  if (!path) return -1;
  return file_calls::OpenFile(path->c_str(), kReadFlags, 0);
}

// Closes a file that was only read; a failed close loses nothing.
void CloseAfterRead(int fd) { file_calls::CloseFile(fd); }

}  // namespace

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  const std::optional<std::filesystem::path> path = FindFileForLoad(name);
  struct stat info {};
  if (!path || stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int fd = file_calls::OpenFile(path->c_str(), kReadFlags, 0);
  return fd >= 0 && file_calls::CloseFile(fd) == 0;
}

bool ReadSpcFile(std::string_view name, SpectrumWords& words) {
  const int fd = OpenForLoad(name);
  if (fd < 0) return false;
  SpcBytes bytes{};
  std::size_t got = 0;
  const bool read = ReadBlock(fd, bytes.data(), bytes.size(), got);
  CloseAfterRead(fd);
  if (!read || got < bytes.size()) return false;
  words = DecodeSpc(bytes);
  return true;
}

bool ReadDatFile(std::string_view name, SpectrumWords& words) {
  const int fd = OpenForLoad(name);
  if (fd < 0) return false;
  DatReader reader;
  std::array<char, STREAM_BUFFER_BYTES> buffer{};
  bool read = true;
  while (!DatFinished(reader)) {
    std::size_t got = 0;
    read = ReadBlock(fd, buffer.data(), buffer.size(), got);
    if (!read) break;
    FeedDat(reader, std::string_view(buffer.data(), got));
    if (got < buffer.size()) break;  // the end of the file
  }
  CloseAfterRead(fd);
  if (!read) return false;
  words = FinishDat(reader);
  return true;
}

bool WriteSpcFile(std::string_view name, const SpectrumWords& words) {
  FileReplacement file;
  if (!BeginReplacement(MapFileName(name), file)) return false;
  const SpcBytes bytes = EncodeSpc(words);
  return WriteBlock(file.fd, bytes.data(), bytes.size()) && CommitReplacement(file);
}

bool WriteDatFile(std::string_view name, const SpectrumWords& words) {
  FileReplacement file;
  if (!BeginReplacement(MapFileName(name), file)) return false;
  OutStream stream;
  stream.fd = file.fd;
  for (const std::uint16_t word : words)
    Put(stream, FormatDatLine(word).view());
  return Flush(stream) && CommitReplacement(file);
}

}  // namespace spectro
