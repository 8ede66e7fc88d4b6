// The serial port for the life of the program: set-up, release, sending a byte
// and the receive interrupt, written against the port model (port_io.h).
//
// Lifecycle: OpenSerialPort once at start-up, before the graphics start;
// CloseSerialPort at Shutdown, or on the failure path of start-up. From the end
// of OpenSerialPort until CloseSerialPort, ReceiveInterrupt runs for every byte
// received, on the receive thread. Threads: everything here but
// ReceiveInterrupt from the main flow only.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace spectro {

// The handler found on the port's vector before start-up replaced it.
extern InterruptHandler savedVector;
// The 8259 mask register as found at start-up.
extern std::uint8_t savedPicMask;

// Programs the UART for 1200 baud, 8 data bits, no parity, 1 stop bit, DTR on
// and RTS off, takes up the serial device with that line, installs
// ReceiveInterrupt and lets the port's interrupt through. A device that cannot
// be had is reported on stderr and leaves the port without a line.
void OpenSerialPort();

// Switches the port's interrupt off, masks its 8259 input, stops the delivery of
// bytes and gives the device back, then puts the saved vector back. LCR, MCR and
// the divisor stay as set: DTR stays on.
void CloseSerialPort();

// True when the last OpenSerialPort could not take up the serial device.
bool SerialPortOpenFailed();

// At the start of a run: the line errors seen so far are forgotten, except that
// a line without its device stays in error, so that the run reports it.
void ForgetLineErrors();

// Every byte received by now goes through ReceiveInterrupt before this
// returns, also what a stall of the whole process left waiting in the device:
// a run takes the bytes of its seconds before it counts them, and before it
// ends.
void TakeWaitingBytes();

// Back to the load-time state, for in-process runs of the program: saved
// vector and mask 0, the port's vector empty, the port model and device reset.
void ResetSerialPort();

}  // namespace spectro
