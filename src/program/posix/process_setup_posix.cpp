#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "program/process_setup.h"

namespace spectro {
namespace {

constexpr int kStandardDescriptors = 3;  // standard input, output and error

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

void PrepareProcess() {
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (IsOpen(fd)) continue;
    // The lowest free number: this one, since those below it are open.
    const int null = open("/dev/null", O_RDWR | O_NOCTTY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace spectro
