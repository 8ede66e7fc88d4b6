// Compiled once per deliverable with SPECTRO_SERIAL_PORT set to 1 or 2.
#include "port/port_constants.h"

namespace spectro {

#if SPECTRO_SERIAL_PORT == 2
const std::uint8_t PORT_NUMBER = 2;
const std::uint16_t PORT_BASE = 0x2F8;
const std::uint8_t PORT_VECTOR = 0x0B;
const std::uint8_t PORT_IRQ_BIT = 0x08;  // IRQ 3
const char* const PORT_DEFAULT_DEVICE = "/dev/ttyS1";
const char* const PORT_WINDOWS_DEVICE = "\\\\.\\COM2";
#elif SPECTRO_SERIAL_PORT == 1
const std::uint8_t PORT_NUMBER = 1;
const std::uint16_t PORT_BASE = 0x3F8;
const std::uint8_t PORT_VECTOR = 0x0C;
const std::uint8_t PORT_IRQ_BIT = 0x10;  // IRQ 4
const char* const PORT_DEFAULT_DEVICE = "/dev/ttyS0";
const char* const PORT_WINDOWS_DEVICE = "\\\\.\\COM1";
#else
#error "SPECTRO_SERIAL_PORT must be 1 or 2"
#endif

}  // namespace spectro
