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
// The bytes that have reached the serial device by now go through the handler
// before this returns (DeliverWaitingInput). Main thread.
void DeliverWaitingBytes();

// True while the port has no device: it could not be opened, or it was lost
// and is not back yet. Any thread.
bool SerialLineDown() noexcept;

// Called on the receive thread after each delivery, and when the device is
// lost, when not null; lets a waiting main flow wake up for what it shows.
// Must not block.
using ReceiveWakeup = void (*)();
extern std::atomic<ReceiveWakeup> receiveWakeup;

}  // namespace spectro
