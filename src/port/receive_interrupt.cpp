#include "port/receive_interrupt.h"

#include "port/port_constants.h"
#include "port/port_io.h"
#include "port/receive_logic.h"
#include "port/uart_registers.h"

namespace spectro {

void ReceiveInterrupt() {
  // The status first: its error bits belong to the byte about to be read.
  const std::uint8_t lineStatus = PortRead(static_cast<std::uint16_t>(PORT_BASE + UART_LSR));
  IoDelay();
  const std::uint8_t data = PortRead(static_cast<std::uint16_t>(PORT_BASE + UART_RBR));
  IoDelay();
  ProcessReceivedByte(lineStatus, data);
  PortWrite(PIC_COMMAND_PORT, PIC_EOI);
  IoDelay();
}

}  // namespace spectro
