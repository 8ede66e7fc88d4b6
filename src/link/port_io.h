// The PC's port I/O, as a small model in place of the hardware: the master
// 8259's mask register (PIC_MASK_PORT, read and write) and command port
// (PIC_COMMAND_PORT, end of interrupt), and the 8250's registers at PORT_BASE
// + 0 to + 5, with DLL and DLM behind the divisor latch bit. The serial port
// code (serial_port.h) programs the model exactly as it would program the
// chips; the model carries the line settings to the serial device
// (serial_device.h) and lets received bytes through to the handler on the
// port's interrupt vector only while the registers would let the interrupt
// through.
//
// Reads of LSR and RBR inside the handler give the byte being delivered and
// its status; reads elsewhere (the main flow) give the transmitter's status,
// which shows LSR_OVERRUN_ERROR once after a byte the device did not take. So
// the main flow's LSR read never takes a received byte's error bits away.
//
// Threads: PortRead, PortWrite and IoDelay from the main flow, and from the
// handler while it runs on the receive thread. Every register is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace spectro {

std::uint8_t PortRead(std::uint16_t port) noexcept;
void PortWrite(std::uint16_t port, std::uint8_t value) noexcept;
// The recovery pause after a port access; the model needs none.
void IoDelay() noexcept;

// Opens the serial device with the line the UART registers give now (divisor,
// LCR, MCR). Main thread; false when the device cannot be had.
bool OpenPortDevice();
// Closes the serial device: after it returns no handler runs. Main thread.
void ClosePortDevice();

// True while the port has no device: it could not be opened, or it was lost
// and is not back yet. Any thread.
bool SerialLineDown() noexcept;

// Bytes delivered to the handler since the model was reset.
extern std::atomic<std::uint64_t> bytesDelivered;
// Called on the receive thread after each delivery when not null; lets a
// waiting main flow wake up for a received byte. Must not block.
using ReceiveWakeup = void (*)();
extern std::atomic<ReceiveWakeup> receiveWakeup;

// ---- test hooks ----

// The mask register found at program start when nothing else is said.
inline constexpr std::uint8_t PIC_MASK_AT_START = 0xB8;

// Every register to its power-on state (UART registers 0), the 8259 mask to
// `picMaskAtStart`, no interrupt in service, the device reset and closed.
void ResetPortModel(std::uint8_t picMaskAtStart = PIC_MASK_AT_START);

// The value the next LSR read of the main flow gives, once, in place of the
// transmitter's status.
void SetNextTransmitStatus(std::uint8_t lineStatus);

// A record of the port accesses and IoDelay calls, for single-threaded tests.
struct PortAccess {
  enum class Kind : std::uint8_t { Read, Write, Delay };
  Kind kind;
  std::uint16_t port;  // 0 for Delay
  std::uint8_t value;  // the value read or written
  friend bool operator==(const PortAccess&, const PortAccess&) = default;
};
// Starts recording afresh; StopPortTrace ends it and gives what was recorded.
void StartPortTrace();
std::vector<PortAccess> StopPortTrace();

}  // namespace spectro
