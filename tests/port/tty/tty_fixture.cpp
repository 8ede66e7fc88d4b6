#include "tty_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "console/console.h"
#include "console/framebuffer.h"
#include "console/headless/headless_console.h"
#include "port/serial_port.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"

namespace spectro::test {

void TtyTest::SetUp() {
  ZeroProgramState();
  ZeroPanels();
  ResetFramebuffer();
  headless::ResetConsole();
  ResetSerialPort();
  solidPattern = CurrentFillPattern();
  DrawScreenLayout();
}

void TtyTest::TearDown() {
  ResetSerialPort();  // closes the device and joins its reader
  unsetenv("SPECTRO_DEVICE");
}

void TtyTest::UseDevice(const std::string& path) { setenv("SPECTRO_DEVICE", path.c_str(), 1); }

namespace {

// The far end as the instrument's side of the cable: raw, 1200 baud, 8N1.
int OpenFarEnd(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("cannot open the far end ") + path);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB | HUPCL);
  t.c_cflag |= CLOCAL | CREAD | CS8;
  cfsetispeed(&t, B1200);
  cfsetospeed(&t, B1200);
  if (tcsetattr(fd, TCSANOW, &t) != 0 || tcflush(fd, TCIOFLUSH) != 0) {
    close(fd);
    throw std::runtime_error(std::string("cannot set up the far end ") + path);
  }
  return fd;
}

}  // namespace

TestLine::TestLine() {
  const char* device = std::getenv("SPECTRO_TEST_TTY");
  const char* far = std::getenv("SPECTRO_TEST_TTY_FAR");
  if (device != nullptr && *device != '\0' && far != nullptr && *far != '\0') {
    device_ = device;
    far_ = OpenFarEnd(far);
    return;
  }
  pty_ = std::make_unique<PseudoTerminal>();
  device_ = pty_->slavePath();
  far_ = pty_->master();
}

TestLine::~TestLine() {
  if (pty_ == nullptr && far_ >= 0) close(far_);
}

}  // namespace spectro::test
