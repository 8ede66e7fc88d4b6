// The serial device on a Linux tty: the line set up by tty_line, a reader
// thread that hands each received byte with its line status to the port model,
// and the write path for SendByte.
#include "port/tty/tty_device.h"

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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "port/serial_device.h"
#include "port/tty/marked_input.h"
#include "port/tty/tty_line.h"

namespace spectro {
namespace {

constexpr std::size_t kReadChunk = 256;
// A backlog delivered for the main flow: a read of no more than this many
// bytes after an empty one brings new bytes, not the backlog's.
constexpr std::size_t kTrickle = 8;
// How long the kernel may take to move the rest of a backlog on to the reader:
// on a pseudo-terminal, after which an empty read ends the backlog; on a
// device that counts its bytes, after which the missing ones are taken as
// dropped.
constexpr int kBacklogRefillMs = 20;
constexpr int kBacklogPatienceMs = 200;

// What the reader keeps between reads: the decoder of the kernel's marks, and
// the driver's counters as of the last look.
struct Reader {
  MarkDecoder decoder;
  long long overruns = -1;  // -1: a device without counters (a pseudo-terminal)
  // The driver's count of received bytes when `delivered` was 0.
  long long receivedBase = -1;
  long long delivered = 0;  // bytes handed to the port since then
  std::array<std::uint8_t, kReadChunk> input{};
  std::array<LineByte, kReadChunk + 1> bytes{};
};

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
  // The main flow's requests for the input waiting now (DeliverWaitingInput),
  // counted: the reader answers a request once it has delivered what the
  // kernel held when it was made.
  std::atomic<std::uint64_t> waitingAsked{0};
  std::atomic<std::uint64_t> waitingDone{0};
  int askEvent = -1;     // readable when a request is made, for the reader
  int answerEvent = -1;  // readable when requests are answered, for the main flow
  // The reader thread's own from its start; set up before it, so that its
  // counts begin with the open, not with the thread's first step.
  Reader reading;
  std::thread reader;
};

TtyDevice device;

void Signal(int event) {
  const std::uint64_t one = 1;
  static_cast<void>(write(event, &one, sizeof one));
}

void Consume(int event) {
  std::uint64_t count = 0;
  static_cast<void>(read(event, &count, sizeof count));
}

// The requests up to `asked` are answered: what they waited for is delivered,
// or cannot be.
void AnswerWaitingRequests(std::uint64_t asked) {
  if (asked <= device.waitingDone.load()) return;
  device.waitingDone.store(asked);
  Signal(device.answerEvent);
}

enum class Woken { Readable, Other, Stop };

// Waits up to `milliseconds` (-1: without end) for `fd` (-1: none) to become
// readable or to fail, for a request of the main flow, or for the stop event.
Woken WaitFor(int fd, int milliseconds) {
  std::array<pollfd, 3> fds{
      {{device.stopEvent, POLLIN, 0}, {device.askEvent, POLLIN, 0}, {fd, POLLIN, 0}}};
  const nfds_t count = fd >= 0 ? 3 : 2;
  while (poll(fds.data(), count, milliseconds) < 0 && errno == EINTR) {
  }
  if (fds[1].revents != 0) Consume(device.askEvent);
  if (fds[0].revents != 0 || device.stopping) return Woken::Stop;
  return fd >= 0 && fds[2].revents != 0 ? Woken::Readable : Woken::Other;
}

// Hands one byte to the port, waiting while the port does not let it through.
// A main flow that asks for the waiting input meanwhile is not kept waiting:
// the port holds the bytes back, not the reader.
bool DeliverWhenLetThrough(const LineByte& byte) {
  for (;;) {
    const std::uint32_t seen = ReceiveGateVersion();
    if (device.stopping) return false;
    if (DeliverReceivedByte(byte.lineStatus, byte.data)) return true;
    AnswerWaitingRequests(device.waitingAsked.load());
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

// A fresh start on the device just opened: its input so far was discarded.
void StartCounting(Reader& reader) {
  reader.decoder = MarkDecoder{};
  reader.overruns = TtyOverrunCount(device.fd);
  reader.receivedBase = TtyReceivedCount(device.fd);
  reader.delivered = 0;
}

// Takes up the device again, at the same number, when it is back.
bool Reopen(Reader& reader) {
  std::string reason;
  const int fresh = OpenTtyLine(device.path, device.line, reason);
  if (fresh < 0) return false;
  const int kept = dup3(fresh, device.fd, O_CLOEXEC);
  close(fresh);
  if (kept < 0) return false;
  StartCounting(reader);
  device.opens.fetch_add(1);
  device.connected = true;
  ReportSerialDeviceBack();
  return true;
}

enum class ReadEnd { Delivered, Empty, Lost, Stopped };

// One read of what the kernel has now, delivered byte by byte; `count` is how
// many bytes it brought.
ReadEnd ReadAndDeliver(Reader& reader, std::size_t& count) {
  count = 0;
  const ssize_t n = read(device.fd, reader.input.data(), reader.input.size());
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReadEnd::Empty;
  if (n <= 0) {  // 0: hung up; below: an I/O error
    LoseDevice();
    return ReadEnd::Lost;
  }
  // A device without error counters (a pseudo-terminal) is not asked again.
  if (reader.overruns >= 0) {
    const long long counted = TtyOverrunCount(device.fd);
    if (counted > reader.overruns) NoteOverrun(reader.decoder);
    reader.overruns = counted;
  }
  count = DecodeMarkedInput(reader.decoder, {reader.input.data(), static_cast<std::size_t>(n)},
                            reader.bytes);
  for (std::size_t i = 0; i < count; ++i) {
    if (!DeliverWhenLetThrough(reader.bytes[i])) return ReadEnd::Stopped;
  }
  reader.delivered += static_cast<long long>(count);
  return ReadEnd::Delivered;
}

// Delivers what the kernel held when the main flow asked, and answers it;
// false when the reader is to stop. The kernel keeps a device's backlog in
// two stages, the line discipline's 4 KiB and the buffers behind it, which it
// moves on a little later each time the reader has emptied the first: an
// empty read is not yet the end. A device that counts its received bytes
// (a serial port, a USB adapter) is read until all of them have come; a
// pseudo-terminal until a read finds nothing and no more than a few new bytes
// come within a moment after it.
bool DeliverBacklog(Reader& reader, std::uint64_t asked) {
  const long long received = reader.receivedBase >= 0 ? TtyReceivedCount(device.fd) : -1;
  for (;;) {
    if (received >= 0 && reader.delivered >= received - reader.receivedBase) break;
    std::size_t count = 0;
    const ReadEnd end = ReadAndDeliver(reader, count);
    if (end == ReadEnd::Stopped) return false;
    if (end == ReadEnd::Lost) break;
    if (end == ReadEnd::Delivered && (received >= 0 || count > kTrickle)) continue;
    if (end == ReadEnd::Delivered) break;  // a trickle of new bytes: the backlog is done
    const Woken woken = WaitFor(device.fd, received >= 0 ? kBacklogPatienceMs : kBacklogRefillMs);
    if (woken == Woken::Stop) return false;
    if (woken == Woken::Readable) continue;
    // Nothing came: a counted device whose count is not reached dropped bytes
    // (its buffers were full); its count goes on from here.
    if (received >= 0) reader.receivedBase = TtyReceivedCount(device.fd) - reader.delivered;
    break;
  }
  AnswerWaitingRequests(asked);
  return true;
}

void ReadLoop() {
  Reader& reader = device.reading;
  while (!device.stopping) {
    const std::uint64_t asked = device.waitingAsked.load();
    if (!device.connected) {
      AnswerWaitingRequests(asked);  // nothing waits in a device that is gone
      if (WaitFor(-1, REOPEN_INTERVAL_MS) == Woken::Stop) return;
      Reopen(reader);
      continue;
    }
    if (asked > device.waitingDone.load()) {
      if (!DeliverBacklog(reader, asked)) return;
      continue;
    }
    if (WaitFor(device.fd, -1) == Woken::Stop) return;
    std::size_t count = 0;
    if (ReadAndDeliver(reader, count) == ReadEnd::Stopped) return;
  }
}

void StopReader(TtyDevice& tty) {
  if (!tty.reader.joinable()) return;
  tty.stopping = true;
  WakeReceiveGateWaiters();
  Signal(tty.stopEvent);
  tty.reader.join();
}

void CloseEvent(int& event) {
  if (event >= 0) close(event);
  event = -1;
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
    device.askEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    device.answerEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (device.stopEvent < 0 || device.askEvent < 0 || device.answerEvent < 0) {
      reason = std::strerror(errno);
    }
  }
  if (fd < 0 || device.stopEvent < 0 || device.askEvent < 0 || device.answerEvent < 0) {
    if (fd >= 0) close(fd);
    CloseEvent(device.stopEvent);
    CloseEvent(device.askEvent);
    CloseEvent(device.answerEvent);
    std::fprintf(stderr, "cannot open serial device %s: %s\n", device.path.c_str(), reason.c_str());
    return false;
  }
  device.fd = fd;
  device.stopping = false;
  device.connected = true;
  device.opens.fetch_add(1);
  StartCounting(device.reading);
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

void DeliverWaitingInput() {
  if (!device.reader.joinable() || !device.connected) return;
  const std::uint64_t asked = device.waitingAsked.fetch_add(1) + 1;
  Signal(device.askEvent);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(DELIVER_WAITING_LIMIT_MS);
  while (device.waitingDone.load() < asked) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd answered{device.answerEvent, POLLIN, 0};
    if (poll(&answered, 1, static_cast<int>(left.count())) > 0) Consume(device.answerEvent);
  }
}

void CloseSerialDevice() {
  StopReader(device);
  device.connected = false;
  if (device.fd >= 0) close(device.fd);
  device.fd = -1;
  CloseEvent(device.stopEvent);
  CloseEvent(device.askEvent);
  CloseEvent(device.answerEvent);
}

void ResetSerialDevice() {
  CloseSerialDevice();
  device.opens = 0;
}

std::uint32_t SerialDeviceOpenCount() { return device.opens; }

bool SerialDeviceConnected() { return device.connected; }

}  // namespace spectro
