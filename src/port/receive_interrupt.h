// The port's receive interrupt: line status, data byte, the byte logic
// (receive_logic.h), end of interrupt.
//
// Thread: runs only as the handler on the port's vector, which the port model
// calls on the receive thread for each byte it lets through (port_io.h);
// OpenSerialPort installs it and CloseSerialPort takes it away again.
#pragma once

namespace spectro {

void ReceiveInterrupt();

}  // namespace spectro
