// The scripted serial device, for running the program in-process on the
// headless console: received bytes are scripted at virtual times and delivered
// through the port model as virtual time passes; bytes sent are recorded with
// the virtual time they were sent at; opening and writing can be made to fail.
//
// Delivery happens on the main thread, from the headless console's time advance
// hook, which the device holds while it is open. A byte that is due while the
// port does not let it through waits, with every byte after it, until a later
// advance finds the port open. Nothing is dropped. After a stall of the whole
// process (headless::ScheduleStall) the bytes that came during it wait a while
// longer, as a kernel holds them for a reader thread that runs on later than
// the main flow, unless the program takes them (DeliverWaitingInput).
//
// Thread: the main thread only. Lifecycle: ResetSerialDevice (serial_device.h)
// or ResetSerialScript before each run; the script is kept across open and close.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/headless/headless_console.h"
#include "port/serial_device.h"
#include "port/uart_registers.h"

namespace spectro::headless {

struct SentSerialByte {
  Millis atMs;
  std::uint8_t value;
  // The drawing calls made on the screen before the byte went out, so that a
  // test can tell what was drawn before and after it; not compared.
  std::uint64_t drawCallsBefore = 0;
  friend bool operator==(const SentSerialByte& a, const SentSerialByte& b) {
    return a.atMs == b.atMs && a.value == b.value;
  }
};

// No bytes scripted or recorded, open and writes succeed, the device closed.
void ResetSerialScript();

// A byte that arrives at `atMs` with the line status it was received with.
// Bytes are delivered in the order they were scheduled.
void ScheduleSerialByte(Millis atMs, std::uint8_t data, std::uint8_t lineStatus = LSR_CLEAN_BYTE);
// The bytes one after the other, `spacingMs` apart from `atMs` on.
void ScheduleSerialBytes(Millis atMs, std::span<const std::uint8_t> bytes, Millis spacingMs,
                         std::uint8_t lineStatus = LSR_CLEAN_BYTE);

// The next time the program writes `command`, `bytes` arrive at once, before
// the write returns: an instrument that answers sooner than the program takes
// its next step, as it may on a busy machine.
void ScheduleSerialAnswer(std::uint8_t command, std::span<const std::uint8_t> bytes);

// The device is lost at `atMs` (as a USB adapter pulled out): it reports the
// loss to the port, bytes scheduled while it is gone never arrive, and writes
// fail. ScheduleSerialReturn brings it back. Both keep their place among the
// scheduled bytes.
void ScheduleSerialLoss(Millis atMs);
void ScheduleSerialReturn(Millis atMs);

// The next open fails, with `reason` in its line on stderr.
void FailSerialOpen(std::string reason);
// From now on every write fails (true) or succeeds (false).
void FailSerialWrites(bool fail);
// Only the write of this number fails, counting the writes of the run from 0.
void FailSerialWrite(std::size_t index);

// Bytes scheduled and not yet delivered.
std::size_t PendingSerialBytes();
// Bytes the program handed to the device, in order.
const std::vector<SentSerialByte>& SentSerialBytes();
// True while the device is open.
bool SerialScriptOpen();
// The line the device was last opened with.
LineSettings SerialScriptLine();

}  // namespace spectro::headless
