// Spectrum files on the disk, whole: the binary ".SPC" read and written as one
// block, the text ".dat" through a buffered stream. Names are typed names with
// their extension (file_names.h): loads find a file whose name differs only in
// letter case, saves write the name as typed.
//
// A load opens its file once: the existence test opens it and the read takes
// the same descriptor, so that the name cannot change into something else in
// between. The open never waits: a name that turns out to be a FIFO or a
// device is closed at once, unread.
//
// A read fills `words` only when it succeeded: a failed one leaves them as
// they were. A write replaces the file only when everything was written
// (file_replacement.h): a failed one leaves the old file as it was.
//
// Main thread only; no program state is touched, and a file is open only
// within one operation.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/spectrum_format.h"

namespace spectro {

// A file that a load found, open for reading from the existence test to the
// end of the read; closed when it goes (a failed close loses nothing).
struct LoadFile {
  int fd = -1;

  LoadFile() = default;
  LoadFile(const LoadFile&) = delete;
  LoadFile& operator=(const LoadFile&) = delete;
  ~LoadFile();
};

// True when `name` is not empty and names a regular file, directly or through
// symbolic links, that could be opened for reading; it is then open in `file`.
// A read-only file exists; a directory, a FIFO or a device does not.
bool FileExists(std::string_view name, LoadFile& file);

// The reads close the file. False when the read failed or the file holds fewer
// than 514 bytes; anything behind the first 514 bytes is not read.
bool ReadSpcFile(LoadFile& file, SpectrumWords& words);
// False when a read failed, or when the values have not ended within the first
// DAT_MOST_FILE_BYTES (a larger file whose 257 values come first loads; the
// rest is not read). Values missing from the file are 0.
bool ReadDatFile(LoadFile& file, SpectrumWords& words);

// False when the file could not be created, written, flushed, closed or put
// in place of the old one. Once it is in place it is written, even when its
// directory cannot be flushed afterwards: that reason goes to stderr.
bool WriteSpcFile(std::string_view name, const SpectrumWords& words);
bool WriteDatFile(std::string_view name, const SpectrumWords& words);

}  // namespace spectro
