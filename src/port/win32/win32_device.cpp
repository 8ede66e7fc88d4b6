// The serial device on a Win32 communications port: the line set up by
// win32_line, a reader thread on the overlapped handle that hands each
// received byte with its line status to the port model, and overlapped writes
// for SendByte that never wait for the line.
#include "port/win32/win32_device.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "console/win32/system_text.h"
#include "port/serial_device.h"
#include "port/uart_registers.h"
#include "port/win32/win32_line.h"

namespace spectro {
namespace {

constexpr std::size_t kReadChunk = 256;
// Bytes handed to the driver and not yet sent: about half a second of the line.
constexpr std::size_t kWriteSlots = 64;
// How long a close lets the bytes still queued go out.
constexpr DWORD kCloseDrainMs = 1000;
// The rest after a read that ended with nothing long before its time-out, so
// that a driver that keeps ending reads at once costs no CPU; bytes that come
// meanwhile wait in the driver.
constexpr DWORD kEarlyEndRestMs = 20;

// One byte on its way out, with the OVERLAPPED the driver holds until it is sent.
struct PendingWrite {
  OVERLAPPED overlapped{};
  std::uint8_t value = 0;
  bool busy = false;
};

struct ComDevice;
void StopReader(ComDevice& com);

struct ComDevice {
  ComDevice() = default;
  ComDevice(const ComDevice&) = delete;
  ComDevice& operator=(const ComDevice&) = delete;
  // A process that ends through exit() with the port still open must not
  // abort in the reader's destructor: the reader is stopped and joined first.
  ~ComDevice() { StopReader(*this); }

  std::string name;  // as the operator gave it, for messages
  std::wstring path;
  LineSettings line;
  // The handle and the writes: the main flow writes, the reader replaces the
  // handle after a loss. Only the reader changes `port` while it runs.
  std::mutex portLock;
  HANDLE port = INVALID_HANDLE_VALUE;
  std::array<PendingWrite, kWriteSlots> writes{};
  std::size_t nextWrite = 0;
  std::atomic<bool> connected{false};
  std::atomic<bool> stopping{false};
  std::atomic<std::uint32_t> opens{0};
  std::atomic<std::uint32_t> emptyReads{0};
  HANDLE stopEvent = nullptr;  // manual reset: set once the reader is to stop
  HANDLE readEvent = nullptr;  // the reader's OVERLAPPED
  // The main flow's requests for the input waiting now (DeliverWaitingInput),
  // counted: the reader answers a request once it has delivered what the
  // driver held when it was made.
  std::atomic<std::uint64_t> waitingAsked{0};
  std::atomic<std::uint64_t> waitingDone{0};
  HANDLE askEvent = nullptr;     // auto reset: a request is made, for the reader
  HANDLE answerEvent = nullptr;  // auto reset: requests are answered, for the main flow
  std::thread reader;
};

ComDevice device;

// The events the device keeps from its first open to the end of the process.
bool MakeEvents() {
  if (device.stopEvent == nullptr) device.stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (device.readEvent == nullptr) device.readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (device.askEvent == nullptr) device.askEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (device.answerEvent == nullptr) {
    device.answerEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  for (PendingWrite& slot : device.writes) {
    if (slot.overlapped.hEvent == nullptr) {
      slot.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (slot.overlapped.hEvent == nullptr) return false;
  }
  return device.stopEvent != nullptr && device.readEvent != nullptr && device.askEvent != nullptr &&
         device.answerEvent != nullptr;
}

// The requests up to `asked` are answered: what they waited for is delivered,
// or cannot be.
void AnswerWaitingRequests(std::uint64_t asked) {
  if (asked <= device.waitingDone.load()) return;
  device.waitingDone.store(asked);
  SetEvent(device.answerEvent);
}

// Whether the slot's byte has gone (sent or failed); with `wait`, waits for it.
// Under portLock.
bool Finished(PendingWrite& slot, bool wait) {
  if (!slot.busy) return true;
  DWORD written = 0;
  if (!GetOverlappedResult(device.port, &slot.overlapped, &written, wait ? TRUE : FALSE) &&
      GetLastError() == ERROR_IO_INCOMPLETE) {
    return false;
  }
  slot.busy = false;
  return true;
}

// Lets the queued bytes go out for up to `drainMs`, cancels the rest and
// closes the handle. Under portLock.
void ReleasePort(DWORD drainMs) {
  if (device.port == INVALID_HANDLE_VALUE) return;
  const ULONGLONG end = GetTickCount64() + drainMs;
  for (PendingWrite& slot : device.writes) {
    if (!slot.busy) continue;
    const ULONGLONG now = GetTickCount64();
    WaitForSingleObject(slot.overlapped.hEvent, now < end ? static_cast<DWORD>(end - now) : 0);
    if (!Finished(slot, false)) {
      CancelIoEx(device.port, &slot.overlapped);
      Finished(slot, true);  // the driver gives the OVERLAPPED back
    }
  }
  CloseHandle(device.port);
  device.port = INVALID_HANDLE_VALUE;
  device.nextWrite = 0;
}

// Hands one byte to the port, waiting while the port does not let it through.
// A main flow that asks for the waiting input meanwhile is not kept waiting:
// the port holds the bytes back, not the reader.
bool DeliverWhenLetThrough(std::uint8_t lineStatus, std::uint8_t data) {
  for (;;) {
    const std::uint32_t seen = ReceiveGateVersion();
    if (device.stopping) return false;
    if (DeliverReceivedByte(lineStatus, data)) return true;
    AnswerWaitingRequests(device.waitingAsked.load());
    WaitReceiveGateChange(seen);
  }
}

enum class ReadEnd { Done, Failed, Stopped };

// One overlapped read of `wanted` bytes (what waits in the driver, or the
// first byte that comes): they, or nothing after READ_IDLE_TIMEOUT_MS. A
// failed read leaves its error in `error`. A read still pending found the
// driver short of them, so a request of the main flow that comes meanwhile
// finds nothing waiting and is answered.
ReadEnd ReadChunk(std::array<std::uint8_t, kReadChunk>& input, DWORD wanted, DWORD& count,
                  DWORD& error) {
  count = 0;
  error = ERROR_SUCCESS;
  OVERLAPPED overlapped{};
  overlapped.hEvent = device.readEvent;  // ReadFile resets it as it starts
  if (!ReadFile(device.port, input.data(), wanted, nullptr, &overlapped)) {
    error = GetLastError();
    if (error != ERROR_IO_PENDING) return ReadEnd::Failed;
    error = ERROR_SUCCESS;
    // The read first: with both set, the bytes it brings come before an answer.
    const std::array<HANDLE, 3> events{device.readEvent, device.stopEvent, device.askEvent};
    for (;;) {
      const DWORD woke =
          WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0) break;
      if (woke == WAIT_OBJECT_0 + 2) {
        AnswerWaitingRequests(device.waitingAsked.load());
        continue;
      }
      CancelIoEx(device.port, &overlapped);
      GetOverlappedResult(device.port, &overlapped, &count, TRUE);
      return ReadEnd::Stopped;
    }
  }
  if (GetOverlappedResult(device.port, &overlapped, &count, TRUE)) return ReadEnd::Done;
  error = GetLastError();
  return ReadEnd::Failed;
}

// A read error that says the device itself is gone, whatever else the driver
// says. Others (109 from Wine at a pseudo-terminal's end-of-file character,
// 995 for a cancelled read) leave the question to ClearCommError.
bool MeansDeviceGone(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      return true;
    default:
      return false;
  }
}

// The device failed: report it once and let go of it at once, so that it can
// come back under its name (a USB adapter plugged in again gets a new device
// behind the same name only once every handle to the old one is closed).
void LoseDevice() {
  device.connected = false;
  ReportSerialDeviceLost();
  const std::lock_guard<std::mutex> hold(device.portLock);
  if (device.port == INVALID_HANDLE_VALUE) return;
  CancelIoEx(device.port, nullptr);
  ReleasePort(0);
}

// Takes up the device again when it is back.
bool Reopen() {
  std::string reason;
  const HANDLE fresh = OpenComLine(device.path, device.line, reason);
  if (fresh == INVALID_HANDLE_VALUE) return false;
  {
    const std::lock_guard<std::mutex> hold(device.portLock);
    device.port = fresh;
  }
  device.opens.fetch_add(1);
  device.connected = true;
  ReportSerialDeviceBack();
  return true;
}

void ReadLoop() {
  std::array<std::uint8_t, kReadChunk> input{};
  DWORD wanted = 1;
  while (!device.stopping) {
    // A request made before this load is answered once a read leaves the
    // driver empty: every byte it held then has been delivered by that time.
    const std::uint64_t asked = device.waitingAsked.load();
    if (!device.connected) {
      AnswerWaitingRequests(asked);  // nothing waits in a device that is gone
      if (WaitForSingleObject(device.stopEvent, REOPEN_INTERVAL_MS) != WAIT_TIMEOUT) return;
      if (Reopen()) wanted = 1;  // the input that waited is gone
      continue;
    }
    const ULONGLONG started = GetTickCount64();
    DWORD count = 0;
    DWORD error = ERROR_SUCCESS;
    const ReadEnd end = ReadChunk(input, wanted, count, error);
    if (end == ReadEnd::Stopped || device.stopping) return;
    // Whether the device is gone is the driver's to say: a read may end early,
    // empty or with an error, on a port that is there (a driver that returns
    // early; Wine at a pseudo-terminal's end-of-file character). ClearCommError
    // fails once the driver no longer knows the port (pulled out, hung up).
    const LineCondition line = TakeLineCondition(device.port);
    // The driver tells only that errors came, not with which byte: they go
    // with the last byte of the read that found them, a break that brought no
    // byte with a 0 byte, as the UART gives it.
    const std::uint8_t errors = line.errors;
    wanted = std::clamp<DWORD>(line.queued, 1, kReadChunk);
    for (DWORD i = 0; i < count; ++i) {
      const std::uint8_t status = LSR_CLEAN_BYTE | (i + 1 == count ? errors : 0);
      if (!DeliverWhenLetThrough(status, input[i])) return;
    }
    if (!line.answered || MeansDeviceGone(error)) {
      LoseDevice();  // after the bytes it brought
    } else if (count == 0 && (errors & LSR_BREAK) != 0) {
      if (!DeliverWhenLetThrough(LSR_CLEAN_BYTE | errors, 0)) return;
    } else if (count == 0) {
      device.emptyReads.fetch_add(1);
      if (GetTickCount64() - started < READ_IDLE_TIMEOUT_MS / 2 &&
          WaitForSingleObject(device.stopEvent, kEarlyEndRestMs) != WAIT_TIMEOUT) {
        return;
      }
    }
    if (line.queued == 0) AnswerWaitingRequests(asked);
  }
}

void StopReader(ComDevice& com) {
  if (!com.reader.joinable()) return;
  com.stopping = true;
  WakeReceiveGateWaiters();
  SetEvent(com.stopEvent);
  com.reader.join();
}

}  // namespace

bool OpenSerialDevice(const LineSettings& line) {
  CloseSerialDevice();
  device.name = SerialDeviceName();
  device.path = ComDevicePath(device.name);
  device.line = line;
  std::string reason;
  HANDLE port = INVALID_HANDLE_VALUE;
  if (!MakeEvents()) {
    reason = win32::SystemErrorText(GetLastError());
  } else {
    port = OpenComLine(device.path, line, reason);
  }
  if (port == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open serial device %s: %s\n", device.name.c_str(), reason.c_str());
    return false;
  }
  {
    const std::lock_guard<std::mutex> hold(device.portLock);
    device.port = port;
    device.nextWrite = 0;
  }
  ResetEvent(device.stopEvent);
  device.stopping = false;
  device.connected = true;
  device.opens.fetch_add(1);
  try {
    device.reader = std::thread(ReadLoop);
  } catch (const std::system_error&) {
    std::fprintf(stderr, "cannot open serial device %s: no reader thread\n", device.name.c_str());
    CloseSerialDevice();
    return false;
  }
  return true;
}

bool WriteSerialDevice(std::uint8_t value) {
  if (!device.connected) return false;
  const std::lock_guard<std::mutex> hold(device.portLock);
  if (device.port == INVALID_HANDLE_VALUE) return false;
  PendingWrite& slot = device.writes[device.nextWrite];
  if (!Finished(slot, false)) return false;  // the oldest byte is still queued: the queue is full
  slot.value = value;                        // WriteFile resets the slot's event as it starts
  if (!WriteFile(device.port, &slot.value, 1, nullptr, &slot.overlapped)) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    slot.busy = true;
  } else {
    DWORD written = 0;
    if (!GetOverlappedResult(device.port, &slot.overlapped, &written, FALSE) || written != 1) {
      return false;
    }
  }
  device.nextWrite = (device.nextWrite + 1) % device.writes.size();
  return true;
}

void DeliverWaitingInput() {
  if (!device.reader.joinable() || !device.connected) return;
  const std::uint64_t asked = device.waitingAsked.fetch_add(1) + 1;
  SetEvent(device.askEvent);
  const ULONGLONG end = GetTickCount64() + DELIVER_WAITING_LIMIT_MS;
  while (device.waitingDone.load() < asked) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    WaitForSingleObject(device.answerEvent, static_cast<DWORD>(end - now));
  }
}

void CloseSerialDevice() {
  StopReader(device);
  device.connected = false;
  const std::lock_guard<std::mutex> hold(device.portLock);
  ReleasePort(kCloseDrainMs);
}

void ResetSerialDevice() {
  CloseSerialDevice();
  device.opens = 0;
  device.emptyReads = 0;
}

std::uint32_t SerialDeviceOpenCount() { return device.opens; }

std::uint32_t SerialDeviceEmptyReads() { return device.emptyReads; }

bool SerialDeviceConnected() { return device.connected; }

}  // namespace spectro
