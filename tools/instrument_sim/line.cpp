/*
 * Opens the simulator's end of the line in one of three ways and takes it down again. Each opener
 * fills the caller's Line as it goes and does not clean up when it fails, so descriptors it had
 * already opened stay in the struct. CloseLine accepts such a half-filled Line, because it tests
 * each member before releasing it, and so it must follow a failed open as well as a finished run.
 */
#include "line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {
namespace {

// Reads errno for the message, so it must follow the failed call directly; a caller with a reason
// of its own sets errno first. It returns false so that callers can report and leave in one
// statement.
bool Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "instrument_sim: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  return false;
}

bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  // Without HUPCL, closing the descriptor does not drop the modem lines; clearing CSTOPB and
  // PARENB gives one stop bit and no parity.
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB | HUPCL);
  t.c_cflag |= CLOCAL | CREAD | CS8;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B1200);
  cfsetospeed(&t, B1200);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

bool OpenPseudoTerminal(const std::string& linkPath, Line& line) {
  line.fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.fd < 0 || grantpt(line.fd) != 0 || unlockpt(line.fd) != 0) {
    return Fail("cannot open", "a pseudo-terminal");
  }
  char name[128];
  if (ptsname_r(line.fd, name, sizeof name) != 0) return Fail("no name for", "the pseudo-terminal");
  // O_NOCTTY keeps the terminal from becoming the simulator's controlling terminal.
  line.slaveFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.slaveFd < 0) return Fail("cannot open", name);
  if (!MakeRaw(line.slaveFd)) return Fail("cannot set up", name);
  // Kept apart from path, which the link may replace: CloseLine compares the link's target with
  // this name.
  line.slavePath = name;
  line.path = name;
  if (!linkPath.empty()) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link left by an earlier run is found and
    // replaced, while a file or directory is refused.
    if (lstat(linkPath.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        errno = EEXIST;
        return Fail("will not replace", linkPath);
      }
      unlink(linkPath.c_str());
    }
    if (symlink(name, linkPath.c_str()) != 0) return Fail("cannot link", linkPath);
    line.linkPath = linkPath;
    line.path = linkPath;
  }
  return true;
}

bool OpenDevice(const std::string& devicePath, Line& line) {
  line.fd = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.fd < 0) return Fail("cannot open", devicePath);
  if (!MakeRaw(line.fd)) return Fail("cannot set up", devicePath);
  // Drops bytes queued before the line had its settings.
  tcflush(line.fd, TCIOFLUSH);
  line.path = devicePath;
  return true;
}

bool ConnectSocket(const std::string& socketPath, Line& line) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The test is >= because the terminating null needs a place too: in a field of 108 bytes the
  // longest path is 107.
  if (socketPath.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return Fail("cannot connect to", socketPath);
  }
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  line.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (line.fd < 0) return Fail("cannot connect to", socketPath);
  if (connect(line.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Fail("cannot connect to", socketPath);
  }
  // Made non-blocking only after connect, which can then finish or fail in one call.
  if (fcntl(line.fd, F_SETFL, fcntl(line.fd, F_GETFL) | O_NONBLOCK) != 0) {
    return Fail("cannot set up", socketPath);
  }
  line.path = socketPath;
  line.socket = true;
  return true;
}

void CloseLine(Line& line) {
  if (!line.linkPath.empty()) {
    // Only the link this run made: another simulator may have taken the path.
    char target[256];
    // readlink writes no terminating null, so one byte is kept back for it.
    const ssize_t n = readlink(line.linkPath.c_str(), target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      if (line.slavePath == target) {
        unlink(line.linkPath.c_str());
      }
    }
    line.linkPath.clear();
  }
  if (line.slaveFd >= 0) close(line.slaveFd);
  if (line.fd >= 0) close(line.fd);
  // With the descriptors at -1, a second call closes nothing.
  line.slaveFd = line.fd = -1;
}

}  // namespace sim
