// Files as bytes, for tests: written and read whole, listed, and the two
// spectrum formats put together here byte by byte, independently of the
// program's own encoders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/live_snapshot.h"
#include "files/spectrum_format.h"

namespace spectro::test {

// Creates or replaces the file; throws when it cannot be written.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// The whole file; "" when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// The names in `directory`, hidden ones included, sorted.
std::vector<std::string> DirectoryEntries(const std::filesystem::path& directory = ".");

// The 514 bytes of a ".SPC" file: each word low byte first.
std::string SpcFileBytes(const SpectrumWords& words);
// The words of a ".SPC" file of exactly 514 bytes (a recovery file, say);
// nothing for any other file, or none.
std::optional<SpectrumWords> ReadSpcFile(const std::filesystem::path& path);
// The live snapshot in the file (a program's), decoded; nothing when there
// is none or it is not a snapshot.
std::optional<LiveSnapshot> ReadLiveSnapshotFile(const std::filesystem::path& path);

// The 257 lines of a ".dat" file: each word in decimal and CR LF.
std::string DatFileText(const SpectrumWords& words);

// Every word `value`, the exposure included.
SpectrumWords FilledSpectrum(std::uint16_t value);

// A file of tests/data, the spectrum files made by hand (tests/data/README.md).
std::filesystem::path HandMadeFile(std::string_view name);
// "The spectrum" of those files: exposure 600 s, 100 x c counts in channel c.
SpectrumWords HandMadeSpectrum();

}  // namespace spectro::test
