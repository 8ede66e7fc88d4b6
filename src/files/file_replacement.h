// Writing a file so that a failed write never destroys the file it replaces:
// the new content goes into a new file beside the old one, created exclusively
// under a name of its own; it is flushed to the disk and closed, and only then
// renamed over the old file, whose permissions it has taken. A name that is a
// symbolic link is written through: the file at the end of the link is
// replaced and the link stays. After the rename the directory is flushed too.
//
//   FileReplacement file;
//   if (!BeginReplacement(path, file)) ...fail...
//   ...write to file.fd; on a failed write return: the new file is removed...
//   if (!CommitReplacement(file)) ...fail...
//
// Main thread only. All calls go through file_calls.h.
#pragma once

#include <filesystem>

namespace spectro {

struct FileReplacement {
  std::filesystem::path target;     // the file replaced
  std::filesystem::path temporary;  // the new file, until it has been renamed
  int fd = -1;                      // the new file, open for writing
  int directoryError = 0;           // errno of a directory that could not be flushed

  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // A replacement not committed is abandoned: the new file is closed and removed.
  ~FileReplacement();
};

// Finds the file that `path` names (the end of its symbolic links), checks that
// an existing one is a regular file that may be opened for writing, and creates
// the new file in its directory, with the old file's permissions (for a new
// name, the default ones less the umask). False when any of that failed, with
// errno telling why (EISDIR for a directory, EINVAL for any other file that is
// not a regular one); then nothing has been created.
bool BeginReplacement(const std::filesystem::path& path, FileReplacement& file);

// Flushes and closes the new file, renames it over the target and flushes the
// directory. False, with errno telling why, when the new file could not be put
// in place; then the old file is left as it was and the new one is removed. Once renamed, the new
// file is in place whatever follows: when the directory cannot be opened or flushed (the rename may
// not have reached the disk yet), `directoryError` tells why and the result is true all the same.
bool CommitReplacement(FileReplacement& file);

}  // namespace spectro
