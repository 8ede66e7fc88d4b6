// The contents of .SPC and .dat files as the tool takes them, apart from any
// file. The words are the ones the program loads from the same file; the tool
// is stricter about what counts as a spectrum file:
//  - .SPC: fewer than 514 bytes is no spectrum file. A longer file gives its
//    first 514 bytes, as the program reads it, with a warning.
//  - .dat: the program's read form (measure/dat_reader.h) must find all 257
//    numbers; a file that ends, or is ended by Ctrl-Z, before the last, or
//    holds a word that is no number before it, is no spectrum file. What
//    follows the 257th number is ignored, as the program ignores it.
// Pure functions. The texts name no file; the caller puts the name before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "measure/spectrum_format.h"

namespace spectro::tool {

struct Decoded {
  bool ok = false;
  SpectrumWords words{};
  std::string problem;  // why it is no spectrum file, when not ok
  std::string warning;  // something the reader should know, when ok
};

// `head`: the first bytes of the file, at most 514; `fileSize`: all of it.
Decoded DecodeSpcFile(std::span<const std::uint8_t> head, std::uint64_t fileSize);
// `text`: the whole of a .dat file of `fileSize` bytes; it need not be read
// when `fileSize` is more than DAT_MOST_FILE_BYTES (measure/spectrum_format.h),
// which is no spectrum file.
Decoded DecodeDatFile(std::string_view text, std::uint64_t fileSize);

}  // namespace spectro::tool
