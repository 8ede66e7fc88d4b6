// The file calls on Linux. This file defines nothing else, so that a test's own
// definitions of these functions take its place at link time.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "measure/file_calls.h"

namespace spectro::file_calls {

int OpenFile(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
ssize_t ReadFile(int fd, void* buffer, std::size_t size) { return read(fd, buffer, size); }
ssize_t WriteFile(int fd, const void* buffer, std::size_t size) { return write(fd, buffer, size); }
int SyncFile(int fd) { return fsync(fd); }
int ChangeMode(int fd, mode_t mode) { return fchmod(fd, mode); }
int CloseFile(int fd) { return close(fd); }
int RenameFile(const char* from, const char* to) { return rename(from, to); }
int RemoveFile(const char* path) { return unlink(path); }

}  // namespace spectro::file_calls
