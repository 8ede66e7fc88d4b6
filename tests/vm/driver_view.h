// What the guest's own drivers tell of a serial device, for the tests in the
// virtual machine: modem lines and settings through the program's own
// descriptor, the 8250 driver's view of a port in /proc/tty/driver/serial
// (also while no one holds the port), and which device a process holds open.
// An open of the device by the test would not do for the modem lines: every
// open without O_NONBLOCK's wait raises DTR and RTS, also on a port already
// open.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>

namespace spectro::test {

// A descriptor of a device: opened by the test without waiting for carrier,
// or a duplicate of the one process `pid` holds (pidfd_getfd). Closed at the end.
class DeviceProbe {
 public:
  explicit DeviceProbe(const std::string& path);
  DeviceProbe(pid_t pid, const std::string& path);
  ~DeviceProbe();
  DeviceProbe(const DeviceProbe&) = delete;
  DeviceProbe& operator=(const DeviceProbe&) = delete;

  int fd() const { return fd_; }
  // TIOCMGET, or nothing when the driver refuses it.
  std::optional<int> ModemLines() const;
  std::optional<termios> Settings() const;

 private:
  int fd_;
};

// One line of /proc/tty/driver/serial: the counters and the modem lines as
// the 8250 driver keeps them.
struct UartInfo {
  long tx = 0;
  long rx = 0;
  long brk = 0;
  long overruns = 0;  // "oe:", absent when 0
  bool dtr = false;   // as the driver last set it
  bool rts = false;
};
std::optional<UartInfo> ReadUartInfo(int line);

// Whether process `pid` holds `path` (after links) open.
bool HoldsOpen(pid_t pid, const std::string& path);

}  // namespace spectro::test
