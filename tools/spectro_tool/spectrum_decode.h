// The contents of .SPC and .dat files as the tool takes them, apart from any
// file. The words are the ones the program loads from the same file; the tool
// is stricter about what counts as a spectrum file:
//  - .SPC: fewer than 514 bytes is no spectrum file. A longer file gives its
//    first 514 bytes, as the program reads it, with a warning.
//  - .dat: the program's read form (files/dat_reader.h) must find all 257
//    numbers; a file that ends, or is ended by Ctrl-Z, before the last, or
//    holds a word that is no number before it, is no spectrum file. What
//    follows the 257th number is ignored, as the program ignores it.
//  - .live: the running program's live snapshot (files/live_snapshot.h),
//    exactly its layout; the words are its spectrum.
// Pure functions. The texts name no file; the caller puts the name before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/live_snapshot.h"
#include "files/spectrum_format.h"

namespace spectro::tool {

struct Decoded {
  bool ok = false;
  SpectrumWords words{};
  std::string problem;               // why it is no spectrum file, when not ok
  std::string warning;               // something the reader should know, when ok
  std::optional<LiveSnapshot> live;  // all of a live snapshot, when it is one
};

// `head`: the first bytes of the file, at most 514; `fileSize`: all of it.
Decoded DecodeSpcFile(std::span<const std::uint8_t> head, std::uint64_t fileSize);
// `text`: the whole of a .dat file of `fileSize` bytes; it need not be read
// when `fileSize` is more than DAT_MOST_FILE_BYTES (files/spectrum_format.h),
// which is no spectrum file.
Decoded DecodeDatFile(std::string_view text, std::uint64_t fileSize);
// `bytes`: the first bytes of the file, at most LIVE_SNAPSHOT_BYTES.
Decoded DecodeLiveFile(std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

// When the measurement of a snapshot's spectrum began, in seconds since 1970
// UTC, for the exports: the start of the last run, or, before the program's
// first run, the time of the snapshot less the exposure (as the start of a
// spectrum file is its modification time less the exposure).
std::int64_t LiveStartTime(const LiveSnapshot& snapshot);

}  // namespace spectro::tool
