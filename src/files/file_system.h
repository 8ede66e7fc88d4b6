// What the spectrum files need of the file system beyond the file calls of
// file_calls.h, one implementation for each platform, chosen at build time:
// posix/ (Linux) and win32/ (Windows).
//
// Names are UTF-8 text wherever they are strings (typed names, messages, the
// file calls' paths); std::filesystem::path holds them in the platform's own
// form (bytes on Linux, UTF-16 on Windows).
//
// Main thread only, like every file operation; the functions read the file
// system and allocate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace spectro {

// A path as UTF-8 text, and back. Text that is no UTF-8 does not fail: on
// Windows its bad bytes become U+FFFD, on Linux the bytes are the name.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromText(std::string_view text);

// Where a typed name starts, taken off its front: on Linux always the current
// directory (an empty root; a drive letter and leading separators are
// dropped); on Windows a drive letter names that drive ("A:" its current
// directory, "A:\" its top), and without one the name starts in the current
// directory (leading separators dropped).
std::string_view TakeNameRoot(std::string_view name, std::filesystem::path& root);

// 0 when an entry of that name exists (whatever it is, a link not followed),
// ENOENT when there is none, another errno value when the look-up failed.
int LookUpName(const std::filesystem::path& path);

// A regular file opened for reading.
struct OpenedFile {
  int fd = -1;  // through file_calls.h; the caller closes it
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;  // since 1970-01-01 00:00 UTC
};
enum class OpenResult { kOpened, kFailed, kDirectory, kNotRegular };
// Opens `path` when it names a regular file (through symbolic links). What is
// no regular file is not opened (a device may act on an open, a FIFO would
// wait); the file opened is looked at again, since the name may have changed
// in between. kFailed leaves the reason in errno.
OpenResult OpenRegularFile(const std::filesystem::path& path, OpenedFile& file);

}  // namespace spectro
