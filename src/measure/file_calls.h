// The system calls through which the spectrum files are opened, read, written,
// flushed, closed, renamed and removed: a seam chosen at link time. The
// definitions in file_calls_posix.cpp (part of spectro_logic) make the Linux
// calls; a test executable that links its own definitions of all of them takes
// them in place of those, so that it can make any one of them fail. Looking up
// names (stat, readlink, directory listings) and asking an open file what it is
// (fstat, fcntl) do not go through the seam.
//
// Each has the contract of the POSIX call it stands for: -1 and errno on
// failure. Main thread only, like every file operation of the program.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace spectro::file_calls {

int OpenFile(const char* path, int flags, mode_t mode);  // open(2)
ssize_t ReadFile(int fd, void* buffer, std::size_t size);
ssize_t WriteFile(int fd, const void* buffer, std::size_t size);
int SyncFile(int fd);                 // fsync(2)
int ChangeMode(int fd, mode_t mode);  // fchmod(2)
int CloseFile(int fd);                // close(2)
int RenameFile(const char* from, const char* to);
int RemoveFile(const char* path);  // unlink(2)

}  // namespace spectro::file_calls
