// The serial device on a Linux tty: the line set up by tty_line, a reader
// thread that hands each received byte with its line status to the port model,
// and the write path for SendByte.
#include "link/tty/tty_device.h"

#include <fcntl.h>
#include <linux/major.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "link/serial_device.h"
#include "link/tty/marked_input.h"
#include "link/tty/tty_line.h"

namespace spectro {
namespace {

constexpr std::size_t kReadChunk = 256;

struct TtyDevice;
void StopReader(TtyDevice& tty);

struct TtyDevice {
  TtyDevice() = default;
  TtyDevice(const TtyDevice&) = delete;
  TtyDevice& operator=(const TtyDevice&) = delete;
  // A process that ends through exit() with the port still open (a library
  // that exits on a fatal error) must not abort in the reader's destructor:
  // the reader is stopped and joined first.
  ~TtyDevice() { StopReader(*this); }

  std::string path;
  LineSettings line;
  // Ours from open to close, so that a write of the main flow can never reach
  // a file that reused the number: while the device is gone it refers to
  // /dev/null opened read-only, or to the hung-up pseudo-terminal, on which
  // every write fails.
  std::atomic<int> fd{-1};
  std::atomic<bool> connected{false};
  std::atomic<bool> stopping{false};
  std::atomic<std::uint32_t> opens{0};
  int stopEvent = -1;  // readable once the reader is to stop
  std::thread reader;
};

TtyDevice device;

// Waits up to `milliseconds` (-1: without end) for `fd` (-1: none) to become
// readable or to fail, or for the stop event; false when the reader is to stop.
bool WaitReadable(int fd, int milliseconds) {
  std::array<pollfd, 2> fds{{{device.stopEvent, POLLIN, 0}, {fd, POLLIN, 0}}};
  const nfds_t count = fd >= 0 ? 2 : 1;
  while (poll(fds.data(), count, milliseconds) < 0 && errno == EINTR) {
  }
  return fds[0].revents == 0 && !device.stopping;
}

// Hands one byte to the port, waiting while the port does not let it through.
bool DeliverWhenLetThrough(const LineByte& byte) {
  for (;;) {
    const std::uint32_t seen = ReceiveGateVersion();
    if (device.stopping) return false;
    if (DeliverReceivedByte(byte.lineStatus, byte.data)) return true;
    WaitReceiveGateChange(seen);
  }
}

// The slave side of a pseudo-terminal (/dev/pts/N).
bool IsPseudoTerminal(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const unsigned int number = major(status.st_rdev);
  return number >= UNIX98_PTY_SLAVE_MAJOR &&
         number < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

// The device failed: report it once and let go of it. A pseudo-terminal whose
// master closed never comes back, and the kernel gives its number to the next
// one opened, anyone's: a reopen through its name would take up a stranger's
// terminal and read its input away. So a pseudo-terminal is kept, hung up,
// until a reopen succeeds (through a link that names a new one); any other
// device is let go at once, so that it can come back under its own name (a USB
// adapter plugged in again).
void LoseDevice() {
  device.connected = false;
  ReportSerialDeviceLost();
  if (IsPseudoTerminal(device.fd)) return;
  const int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder >= 0) {
    dup3(placeholder, device.fd, O_CLOEXEC);  // closes the failed device
    close(placeholder);
  }
}

// Takes up the device again, at the same number, when it is back.
bool Reopen(long long& overruns) {
  std::string reason;
  const int fresh = OpenTtyLine(device.path, device.line, reason);
  if (fresh < 0) return false;
  const int kept = dup3(fresh, device.fd, O_CLOEXEC);
  close(fresh);
  if (kept < 0) return false;
  overruns = TtyOverrunCount(device.fd);
  device.opens.fetch_add(1);
  device.connected = true;
  ReportSerialDeviceBack();
  return true;
}

void ReadLoop() {
  MarkDecoder decoder;
  long long overruns = TtyOverrunCount(device.fd);
  std::array<std::uint8_t, kReadChunk> input{};
  std::array<LineByte, kReadChunk + 1> bytes{};

  while (!device.stopping) {
    if (!device.connected) {
      if (!WaitReadable(-1, REOPEN_INTERVAL_MS)) return;
      if (Reopen(overruns)) decoder = MarkDecoder{};
      continue;
    }
    if (!WaitReadable(device.fd, -1)) return;
    const ssize_t n = read(device.fd, input.data(), input.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {  // 0: hung up; below: an I/O error
      LoseDevice();
      continue;
    }
    // A device without error counters (a pseudo-terminal) is not asked again.
    if (overruns >= 0) {
      const long long counted = TtyOverrunCount(device.fd);
      if (counted > overruns) NoteOverrun(decoder);
      overruns = counted;
    }
    const std::size_t decoded =
        DecodeMarkedInput(decoder, {input.data(), static_cast<std::size_t>(n)}, bytes);
    for (std::size_t i = 0; i < decoded; ++i) {
      if (!DeliverWhenLetThrough(bytes[i])) return;
    }
  }
}

void StopReader(TtyDevice& tty) {
  if (!tty.reader.joinable()) return;
  tty.stopping = true;
  WakeReceiveGateWaiters();
  const std::uint64_t one = 1;
  static_cast<void>(write(tty.stopEvent, &one, sizeof one));
  tty.reader.join();
}

// The reader takes no signals: they stay with the main flow.
bool StartReader() {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    device.reader = std::thread(ReadLoop);
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

}  // namespace

bool OpenSerialDevice(const LineSettings& line) {
  CloseSerialDevice();
  device.path = SerialDeviceName();
  device.line = line;
  std::string reason;
  const int fd = OpenTtyLine(device.path, line, reason);
  if (fd >= 0) {
    device.stopEvent = eventfd(0, EFD_CLOEXEC);
    if (device.stopEvent < 0) reason = std::strerror(errno);
  }
  if (fd < 0 || device.stopEvent < 0) {
    if (fd >= 0) close(fd);
    std::fprintf(stderr, "cannot open serial device %s: %s\n", device.path.c_str(), reason.c_str());
    return false;
  }
  device.fd = fd;
  device.stopping = false;
  device.connected = true;
  device.opens.fetch_add(1);
  if (!StartReader()) {
    std::fprintf(stderr, "cannot open serial device %s: no reader thread\n", device.path.c_str());
    CloseSerialDevice();
    return false;
  }
  return true;
}

bool WriteSerialDevice(std::uint8_t value) {
  if (!device.connected) return false;
  const int fd = device.fd;
  if (fd < 0) return false;
  for (;;) {
    const ssize_t n = write(fd, &value, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

void CloseSerialDevice() {
  StopReader(device);
  device.connected = false;
  if (device.fd >= 0) close(device.fd);
  device.fd = -1;
  if (device.stopEvent >= 0) close(device.stopEvent);
  device.stopEvent = -1;
}

void ResetSerialDevice() {
  CloseSerialDevice();
  device.opens = 0;
}

std::uint32_t SerialDeviceOpenCount() { return device.opens; }

bool SerialDeviceConnected() { return device.connected; }

}  // namespace spectro
