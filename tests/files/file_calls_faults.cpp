#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "files/file_calls.h"
#include "files/file_faults.h"

namespace spectro::test {
namespace {

constexpr std::size_t kCallKinds = static_cast<std::size_t>(FileCall::Remove) + 1;

struct Fault {
  int remaining = 0;  // calls until the failing one; 0: none armed
  int error = 0;
};

#ifndef _WIN32
constexpr mode_t kFifoMode = S_IRUSR | S_IWUSR;
#endif

std::array<int, kCallKinds> counts{};
std::array<Fault, kCallKinds> faults{};
int opensUntilFifo = 0;  // 0: none armed

// Counts the call; true when it is to fail, with errno set.
bool Fails(FileCall call) {
  const auto kind = static_cast<std::size_t>(call);
  ++counts[kind];
  Fault& fault = faults[kind];
  if (fault.remaining == 0 || --fault.remaining != 0) return false;
  errno = fault.error;
  return true;
}

// Before an open for reading: puts the FIFO in place when it is due.
// Windows has no FIFOs: there the swap does nothing (and no test asks for it).
void SwapForFifo(const char* path) {
  if (opensUntilFifo == 0 || --opensUntilFifo != 0) return;
#ifdef _WIN32
  static_cast<void>(path);
#else
  unlink(path);
  mkfifo(path, kFifoMode);
#endif
}

FileCall OpenKind(int flags) {
#ifdef O_DIRECTORY
  if ((flags & O_DIRECTORY) != 0) return FileCall::OpenDirectory;
#endif
  if ((flags & O_CREAT) != 0) return FileCall::Create;
  if ((flags & (O_WRONLY | O_RDWR)) != 0) return FileCall::OpenWrite;
  return FileCall::OpenRead;
}

const FileCalls& Real() { return SystemFileCalls(); }

// The platform's real calls, each unless a fault armed for it makes it fail.
int Open(const char* path, int flags, mode_t mode) {
  const FileCall kind = OpenKind(flags);
  if (kind == FileCall::OpenRead) SwapForFifo(path);
  return Fails(kind) ? -1 : Real().open(path, flags, mode);
}
ssize_t Read(int fd, void* buffer, std::size_t size) {
  return Fails(FileCall::Read) ? -1 : Real().read(fd, buffer, size);
}
ssize_t Write(int fd, const void* buffer, std::size_t size) {
  return Fails(FileCall::Write) ? -1 : Real().write(fd, buffer, size);
}
int Sync(int fd) { return Fails(FileCall::Sync) ? -1 : Real().sync(fd); }
int ChangeMode(int fd, mode_t mode) {
  return Fails(FileCall::ChangeMode) ? -1 : Real().changeMode(fd, mode);
}
// A failed close closes the file all the same, as close(2) does.
int Close(int fd) {
  const bool fails = Fails(FileCall::Close);
  const int error = errno;
  const int closed = Real().close(fd);
  if (!fails) return closed;
  errno = error;
  return -1;
}
int Rename(const char* from, const char* to) {
  return Fails(FileCall::Rename) ? -1 : Real().rename(from, to);
}
int Remove(const char* path) { return Fails(FileCall::Remove) ? -1 : Real().remove(path); }

constexpr FileCalls kFaultyCalls = {Open, Read, Write, Sync, ChangeMode, Close, Rename, Remove};

}  // namespace

void FailFileCall(FileCall call, int error, int nth) {
  faults[static_cast<std::size_t>(call)] = {nth, error};
}

void PutFifoAtOpen(int nth) { opensUntilFifo = nth; }

void ResetFileCalls() {
  counts = {};
  faults = {};
  opensUntilFifo = 0;
  InstallFileCalls(kFaultyCalls);
}

int FileCallCount(FileCall call) { return counts[static_cast<std::size_t>(call)]; }

}  // namespace spectro::test
