#include "files/spectrum_file_io.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "files/dat_reader.h"
#include "files/file_calls.h"
#include "files/file_names.h"
#include "files/file_replacement.h"
#include "files/file_stream.h"
#include "files/file_system.h"

namespace spectro {
namespace {

void Close(LoadFile& file) {
  if (file.fd >= 0) file_calls::CloseFile(file.fd);
  file.fd = -1;
}

// Reads the ".dat" file up to the point where the rest cannot change the
// result: the end of the file, or the end of its 257 values. No more than
// DAT_MOST_FILE_BYTES are read, and one byte beyond, which may end the last
// value; a file whose values go on past that is no spectrum file, and false.
// False as well when a read failed.
bool ReadDat(int fd, DatReader& reader) {
  std::array<char, STREAM_BUFFER_BYTES> buffer{};
  std::uint64_t total = 0;
  while (!DatFinished(reader)) {
    const std::uint64_t left = DAT_MOST_FILE_BYTES + 1 - total;
    if (left == 0) return false;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    std::size_t got = 0;
    if (!ReadBlock(fd, buffer.data(), want, got)) return false;
    total += got;
    FeedDat(reader, std::string_view(buffer.data(), got));
    if (got < want) break;  // the end of the file
  }
  return true;
}

// Puts the written file in place. A directory that could not be flushed
// after the rename does not undo the save: its reason goes to stderr.
bool Commit(FileReplacement& file) {
  if (!CommitReplacement(file)) return false;
  if (file.directoryError != 0) {
    std::fprintf(stderr, "%s is saved, but its directory could not be flushed to the disk: %s\n",
                 PathText(file.target).c_str(), std::strerror(file.directoryError));
  }
  return true;
}

}  // namespace

LoadFile::~LoadFile() { Close(*this); }

bool FileExists(std::string_view name, LoadFile& file) {
  Close(file);
  if (name.empty()) return false;
  const std::optional<std::filesystem::path> path = FindFileForLoad(name);
  if (!path) return false;
  // What is no regular file is not even opened (a device may act on an open).
  OpenedFile opened;
  if (OpenRegularFile(*path, opened) != OpenResult::kOpened) return false;
  file.fd = opened.fd;
  return true;
}

bool ReadSpcFile(LoadFile& file, SpectrumWords& words) {
  if (file.fd < 0) return false;
  SpcBytes bytes{};
  std::size_t got = 0;
  const bool read = ReadBlock(file.fd, bytes.data(), bytes.size(), got);
  Close(file);
  if (!read || got < bytes.size()) return false;
  words = DecodeSpc(bytes);
  return true;
}

bool ReadDatFile(LoadFile& file, SpectrumWords& words) {
  if (file.fd < 0) return false;
  DatReader reader;
  const bool read = ReadDat(file.fd, reader);
  Close(file);
  if (!read) return false;
  words = FinishDat(reader);
  return true;
}

bool WriteSpcFile(std::string_view name, const SpectrumWords& words) {
  FileReplacement file;
  if (!BeginReplacement(MapFileName(name), file)) return false;
  const SpcBytes bytes = EncodeSpc(words);
  return WriteBlock(file.fd, bytes.data(), bytes.size()) && Commit(file);
}

bool WriteDatFile(std::string_view name, const SpectrumWords& words) {
  FileReplacement file;
  if (!BeginReplacement(MapFileName(name), file)) return false;
  OutStream stream;
  stream.fd = file.fd;
  for (const std::uint16_t word : words)
    Put(stream, FormatDatLine(word).view());
  return Flush(stream) && Commit(file);
}

}  // namespace spectro
