// The system calls through which the spectrum files are opened, read, written,
// flushed, closed, renamed and removed: a table of calls, the system's own
// (posix/ on Linux, win32/ on Windows) unless a test has installed its own to
// make any one of them fail. Looking up names (stat, readlink, directory
// listings) and asking an open file what it is (fstat, fcntl) do not go
// through the table.
//
// Each call has the contract of the POSIX call it stands for: -1 and errno on
// failure; paths are UTF-8. On Windows the calls are CreateFileW, ReadFile,
// WriteFile, FlushFileBuffers, CloseHandle, MoveFileExW (replacing, written
// through) and DeleteFileW on descriptors of the C runtime; the open takes
// O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_EXCL and O_TRUNC, and a change of
// mode does nothing. Main thread only, like every file operation of the program.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace spectro {

struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  ssize_t (*write)(int fd, const void* buffer, std::size_t size);
  int (*sync)(int fd);                     // fsync(2)
  int (*changeMode)(int fd, mode_t mode);  // fchmod(2)
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*remove)(const char* path);  // unlink(2)
};

// The system's calls, which are in use from the start.
const FileCalls& SystemFileCalls();
// The calls every later file operation makes. For tests; call it while no
// file operation runs.
void InstallFileCalls(const FileCalls& calls);
// The calls in use.
const FileCalls& CurrentFileCalls();

namespace file_calls {

inline int OpenFile(const char* path, int flags, mode_t mode) {
  return CurrentFileCalls().open(path, flags, mode);
}
inline ssize_t ReadFile(int fd, void* buffer, std::size_t size) {
  return CurrentFileCalls().read(fd, buffer, size);
}
inline ssize_t WriteFile(int fd, const void* buffer, std::size_t size) {
  return CurrentFileCalls().write(fd, buffer, size);
}
inline int SyncFile(int fd) { return CurrentFileCalls().sync(fd); }
inline int ChangeMode(int fd, mode_t mode) { return CurrentFileCalls().changeMode(fd, mode); }
inline int CloseFile(int fd) { return CurrentFileCalls().close(fd); }
inline int RenameFile(const char* from, const char* to) {
  return CurrentFileCalls().rename(from, to);
}
inline int RemoveFile(const char* path) { return CurrentFileCalls().remove(path); }

}  // namespace file_calls
}  // namespace spectro
