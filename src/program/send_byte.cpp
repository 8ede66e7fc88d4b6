#include "program/send_byte.h"

#include "port/port_constants.h"
#include "port/port_io.h"
#include "port/uart_registers.h"
#include "screen/layout.h"
#include "screen/panel.h"

namespace spectro {
namespace {

std::uint16_t Uart(std::uint16_t offset) { return static_cast<std::uint16_t>(PORT_BASE + offset); }

}  // namespace

void SendByte(std::uint8_t value) {
  PortWrite(Uart(UART_THR), value);
  IoDelay();
  if ((PortRead(Uart(UART_LSR)) & LSR_SEND_ERRORS) != 0) {
    ShowText("rs232 write error", messageLine);
  }
}

}  // namespace spectro
