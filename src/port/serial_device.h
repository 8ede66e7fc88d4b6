// The serial device behind the port model: what the model needs from the
// device that carries the line, and what the model offers the device for the
// bytes it receives. The device is chosen at link time: the Linux tty
// (port/tty/) or the Win32 communications port (port/win32/) for the
// programs, a scripted one (port/headless/) for in-process tests. Exactly
// one is linked into each executable.
//
// Lifecycle: closed at load; OpenSerialDevice once when the port is set up,
// CloseSerialDevice when it is released (safe when not open); ResetSerialDevice
// only between in-process runs of the program.
#pragma once

#include <cstdint>
#include <string>

namespace spectro {

// The line as the UART registers give it.
struct LineSettings {
  std::uint16_t divisor = 0;      // of UART_BAUD_BASE: speed = 115200 / divisor
  std::uint8_t lineControl = 0;   // LCR: word length, stop bits, parity, break
  std::uint8_t modemControl = 0;  // MCR: DTR, RTS
};

// ---- the device's name, chosen by the port model; main thread only ----

// The device the port takes up, as the operator named it: the environment
// variable SPECTRO_DEVICE when it is set and not empty, else the build's own
// (PORT_DEFAULT_DEVICE on Linux, PORT_WINDOWS_DEVICE on Windows). Read anew at
// each call.
std::string SerialDeviceName();

// ---- implemented by the device; main thread only ----

// Takes up the device with the given line and starts handing what it receives
// to DeliverReceivedByte. Input that waited in the device before is discarded.
// When the device cannot be had, writes one line to stderr naming it and the
// reason, and returns false; the program goes on without it.
bool OpenSerialDevice(const LineSettings& line);

// Hands one byte to the device for sending, without waiting for the line.
// False when the device is not open or does not take the byte.
bool WriteSerialDevice(std::uint8_t value);

// Hands every byte that has reached the device by now (what waits in the
// kernel's or the driver's buffer, what the reader holds) to
// DeliverReceivedByte before it returns. A stall of the whole process
// (SIGSTOP, a debugger, a frozen desktop) leaves the bytes of the stalled time
// there, and the main flow may run on before the reader does; a run that
// counts its seconds or ends takes them first. Returns at once when the device
// is not open or has failed, as soon as the port does not let a byte through,
// and after DELIVER_WAITING_LIMIT_MS at most. Main thread.
void DeliverWaitingInput();
inline constexpr int DELIVER_WAITING_LIMIT_MS = 2000;

// Stops the delivery of received bytes (no handler runs once this returns) and
// gives the device back. The modem lines stay as they were set (DTR on).
void CloseSerialDevice();

// Closed, and every scripted or remembered state back to its load-time value.
void ResetSerialDevice();

// ---- implemented by the port model, for the device ----

// One received byte with the line status it came with. Runs the handler on the
// port's interrupt vector when the port lets the interrupt through (IER bit 0,
// MCR OUT2, the 8259 input unmasked, a handler installed, the previous interrupt
// acknowledged) and returns true; otherwise returns false, and the device keeps
// the byte and offers it again after the gate has changed. Thread: the device's
// one receive thread (or the main thread for the scripted device), never two
// at once.
bool DeliverReceivedByte(std::uint8_t lineStatus, std::uint8_t data) noexcept;

// The open device has failed (a USB adapter pulled out, a hang-up): called once
// for each loss, before the device tries to take it up again. The port shows
// it as a receive error, now and at the start of every run until the device is
// back. Thread: the device's receive thread.
void ReportSerialDeviceLost() noexcept;
// The device is back after a loss, with the same line. Thread: as above.
void ReportSerialDeviceBack() noexcept;

// A count that changes with every register write that may open or close the
// gate (IER, MCR, the 8259 mask, the end of interrupt). A handler installed on
// the vector is seen from the next such write on, as set-up installs it while
// the 8259 input is masked.
std::uint32_t ReceiveGateVersion() noexcept;
// Blocks, costing no CPU, until ReceiveGateVersion differs from `seen`.
void WaitReceiveGateChange(std::uint32_t seen) noexcept;
// Changes the version and wakes every waiter, so that a receive thread can be
// told to stop.
void WakeReceiveGateWaiters() noexcept;

}  // namespace spectro
