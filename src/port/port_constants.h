// The serial port a deliverable drives, fixed when it is built: each program
// links the object that defines these for its port (second or first port).
#pragma once

#include <cstdint>

namespace spectro {

extern const std::uint8_t PORT_NUMBER;         // the port's number: 2 for COM2, 1 for COM1
extern const std::uint16_t PORT_BASE;          // UART base I/O address
extern const std::uint8_t PORT_VECTOR;         // interrupt vector of the port's IRQ
extern const std::uint8_t PORT_IRQ_BIT;        // the IRQ's bit in the 8259 mask register
extern const char* const PORT_DEFAULT_DEVICE;  // Linux device of that port
extern const char* const PORT_WINDOWS_DEVICE;  // Windows device of that port (\\.\COMn)

}  // namespace spectro
