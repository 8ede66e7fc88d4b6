// Reading an input spectrum file, .SPC or .dat, from its path as given: no
// letter-case matching and no mapping of typed names, unlike the program's
// own loads. Only what is a regular file when looked at is opened, without
// waiting (a FIFO put in its place meanwhile is refused unread), and only a
// regular file is read. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/live_snapshot.h"
#include "files/spectrum_format.h"
#include "spectro_tool/file_format.h"

namespace spectro::tool {

struct InputSpectrum {
  std::string path;
  FileFormat format = FileFormat::Spc;
  SpectrumWords words{};
  std::int64_t modifiedTime = 0;     // the file's, in seconds since the epoch
  std::string warning;               // "PATH: ..." when there is something to tell
  std::optional<LiveSnapshot> live;  // all of it, for a live snapshot
};

// False, with "PATH: why" in `error`, when the file is missing, no regular
// file, cannot be read or is not a spectrum file of `format` (spectrum_decode.h).
bool ReadInput(const std::string& path, FileFormat format, InputSpectrum& input,
               std::string& error);

// The whole of a regular file of at most `most` bytes, looked at and opened
// as above, with its modification time. False, with "PATH: why", when it is
// missing, no regular file, larger or cannot be read.
bool ReadSmallFile(const std::string& path, std::uint64_t most, std::string& text,
                   std::int64_t& modifiedTime, std::string& error);

}  // namespace spectro::tool
