// Spectrum files on the disk, whole: the binary ".SPC" read and written as one
// block, the text ".dat" through a buffered stream. Names are typed names with
// their extension (file_names.h): loads find a file whose name differs only in
// letter case, saves write the name as typed.
//
// A read fills `words` only when it succeeded: a failed one leaves them as
// they were. A write replaces the file only when everything was written
// (file_replacement.h): a failed one leaves the old file as it was.
//
// Main thread only; no program state is touched, and a file is open only
// within one call.
#pragma once

#include <string_view>

#include "measure/spectrum_format.h"

namespace spectro {

// True when `name` is not empty and names a regular file that can be opened
// for reading and closed again. A read-only file exists; a directory does not.
bool FileExists(std::string_view name);

// False when the open or the read failed or the file holds fewer than 514
// bytes; anything behind the first 514 bytes is not read.
bool ReadSpcFile(std::string_view name, SpectrumWords& words);
// False when the open or a read failed. Values missing from the file are 0.
bool ReadDatFile(std::string_view name, SpectrumWords& words);

// False when the file could not be created, written, flushed, closed or put
// in place of the old one.
bool WriteSpcFile(std::string_view name, const SpectrumWords& words);
bool WriteDatFile(std::string_view name, const SpectrumWords& words);

}  // namespace spectro
