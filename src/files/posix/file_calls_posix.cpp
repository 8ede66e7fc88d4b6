#include "files/file_calls.h"

#include <fcntl.h>
#include <stdio.h>  // rename
#include <sys/stat.h>
#include <unistd.h>

namespace spectro {
namespace {

int PosixOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

constexpr FileCalls kPosixCalls = {PosixOpen, ::read,  ::write,  ::fsync,
                                   ::fchmod,  ::close, ::rename, ::unlink};

const FileCalls* current = &kPosixCalls;

}  // namespace

const FileCalls& SystemFileCalls() { return kPosixCalls; }

void InstallFileCalls(const FileCalls& calls) { current = &calls; }

const FileCalls& CurrentFileCalls() { return *current; }

}  // namespace spectro
