#include "port/tty/tty_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "port/uart_registers.h"

namespace spectro {
namespace {

constexpr const char* kInUse = "in use by another program";

struct Speed {
  std::uint32_t baud;
  speed_t code;
};

constexpr std::array<Speed, 15> kSpeeds = {{{50, B50},
                                            {75, B75},
                                            {110, B110},
                                            {150, B150},
                                            {300, B300},
                                            {600, B600},
                                            {1200, B1200},
                                            {1800, B1800},
                                            {2400, B2400},
                                            {4800, B4800},
                                            {9600, B9600},
                                            {19200, B19200},
                                            {38400, B38400},
                                            {57600, B57600},
                                            {115200, B115200}}};

// The speed code whose rate the divisor gives within 1 % (110 baud needs
// divisor 1047), or B0 when there is none.
speed_t SpeedFor(std::uint16_t divisor) {
  if (divisor == 0) return B0;
  const std::uint32_t baud = UART_BAUD_BASE / divisor;
  for (const Speed& s : kSpeeds) {
    const std::uint32_t difference = baud > s.baud ? baud - s.baud : s.baud - baud;
    if (difference * 100 <= s.baud) return s.code;
  }
  return B0;
}

tcflag_t CharacterSize(std::uint8_t lineControl) {
  switch (lineControl & LCR_WORD_LENGTH_MASK) {
    case LCR_WORD_5_BITS:
      return CS5;
    case LCR_WORD_6_BITS:
      return CS6;
    case LCR_WORD_7_BITS:
      return CS7;
    default:
      return CS8;
  }
}

void MakeLine(termios& t, const LineSettings& line, speed_t speed) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | IMAXBEL | IUCLC);
  t.c_iflag |= INPCK | PARMRK;  // errors and breaks marked, not dropped or turned to 0
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | HUPCL);
  t.c_cflag |= CharacterSize(line.lineControl) | CREAD | CLOCAL;
  if ((line.lineControl & LCR_TWO_STOP_BITS) != 0) t.c_cflag |= CSTOPB;
  if ((line.lineControl & LCR_PARITY_ENABLE) != 0) {
    t.c_cflag |= PARENB;
    if ((line.lineControl & LCR_EVEN_PARITY) == 0) t.c_cflag |= PARODD;
    if ((line.lineControl & LCR_STICK_PARITY) != 0) t.c_cflag |= CMSPAR;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
}

// DTR and RTS as MCR gives them. A device without modem lines (a
// pseudo-terminal) refuses the request, which is not an error.
bool SetModemLines(int fd, std::uint8_t modemControl) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return errno == ENOTTY || errno == EINVAL;
  lines &= ~(TIOCM_DTR | TIOCM_RTS);
  if ((modemControl & MCR_DTR) != 0) lines |= TIOCM_DTR;
  if ((modemControl & MCR_RTS) != 0) lines |= TIOCM_RTS;
  if (ioctl(fd, TIOCMSET, &lines) != 0) return errno == ENOTTY || errno == EINVAL;
  return true;
}

int Fail(int fd, std::string& reason, const char* what) {
  reason = what;
  if (fd >= 0) close(fd);
  return -1;
}

int FailErrno(int fd, std::string& reason) {
  const int error = errno;
  if (fd >= 0) close(fd);
  reason = std::strerror(error);
  return -1;
}

}  // namespace

int OpenTtyLine(const std::string& path, const LineSettings& line, std::string& reason) {
  const speed_t speed = SpeedFor(line.divisor);
  if (speed == B0) return Fail(-1, reason, "no line speed for the divisor");

  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EBUSY) return Fail(fd, reason, kInUse);  // another's TIOCEXCL
  if (fd < 0) return FailErrno(fd, reason);
  if (!isatty(fd)) return Fail(fd, reason, "not a terminal device");
  // TIOCEXCL does not keep out a process with CAP_SYS_ADMIN, root for one; the
  // lock keeps out whoever takes it too, root included (a second instance,
  // picocom, ...). It goes with the descriptor: no file is left behind. Taken
  // before anything is set, so that a refused open changes nothing.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? Fail(fd, reason, kInUse) : FailErrno(fd, reason);
  }
  if (ioctl(fd, TIOCEXCL) != 0) return FailErrno(fd, reason);

  termios t{};
  if (tcgetattr(fd, &t) != 0) return FailErrno(fd, reason);
  MakeLine(t, line, speed);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return FailErrno(fd, reason);
  if (!SetModemLines(fd, line.modemControl)) return FailErrno(fd, reason);
  if (tcflush(fd, TCIFLUSH) != 0) return FailErrno(fd, reason);
  return fd;
}

long long TtyOverrunCount(int fd) {
  serial_icounter_struct counters{};
  if (ioctl(fd, TIOCGICOUNT, &counters) != 0) return -1;
  return static_cast<long long>(counters.overrun) + counters.buf_overrun;
}

long long TtyReceivedCount(int fd) {
  serial_icounter_struct counters{};
  if (ioctl(fd, TIOCGICOUNT, &counters) != 0) return -1;
  return counters.rx;
}

}  // namespace spectro
