#include "port/serial_port.h"

#include "port/port_constants.h"
#include "port/port_io.h"
#include "port/port_io_test_hooks.h"
#include "port/receive_interrupt.h"
#include "port/uart_registers.h"
#include "state/acquisition_state.h"

namespace spectro {

InterruptHandler savedVector = nullptr;
std::uint8_t savedPicMask = 0;

namespace {

// With every input masked the timer is off, so the pause must not need it.
constexpr int kSettleMilliseconds = 100;

bool deviceOpenFailed = false;

std::uint16_t Uart(std::uint16_t offset) { return static_cast<std::uint16_t>(PORT_BASE + offset); }

}  // namespace

void OpenSerialPort() {
  savedPicMask = PortRead(PIC_MASK_PORT);
  IoDelay();
  PortWrite(PIC_MASK_PORT, PIC_MASK_ALL);  // every input masked until the last step
  IoDelay();
  savedVector = GetInterruptVector(PORT_VECTOR);
  SetInterruptVector(PORT_VECTOR, ReceiveInterrupt);
  PortWrite(Uart(UART_LCR), LCR_DIVISOR_LATCH);
  IoDelay();
  PortWrite(Uart(UART_DLM), DIVISOR_1200_BAUD_HIGH);
  IoDelay();
  PortWrite(Uart(UART_DLL), DIVISOR_1200_BAUD_LOW);
  IoDelay();
  PortWrite(Uart(UART_LCR), LCR_8N1);
  IoDelay();
  PortWrite(Uart(UART_IER), IER_NONE);
  IoDelay();
  PortWrite(Uart(UART_MCR), MCR_DTR | MCR_OUT2);
  IoDelay();
  // The device takes up the line just programmed; what it receives from here on
  // waits until the interrupt is let through below.
  deviceOpenFailed = !OpenPortDevice();
  Pause(kSettleMilliseconds);
  static_cast<void>(PortRead(Uart(UART_RBR)));  // a byte left in the receiver
  IoDelay();
  static_cast<void>(PortRead(Uart(UART_LSR)));  // pending error bits
  IoDelay();
  PortWrite(Uart(UART_IER), IER_RECEIVED_DATA);
  IoDelay();
  PortWrite(PIC_MASK_PORT, static_cast<std::uint8_t>(savedPicMask & ~PORT_IRQ_BIT));
  IoDelay();
}

void CloseSerialPort() {
  PortWrite(Uart(UART_IER), IER_NONE);
  PortWrite(PIC_MASK_PORT, static_cast<std::uint8_t>(PortRead(PIC_MASK_PORT) | PORT_IRQ_BIT));
  ClosePortDevice();  // no handler runs after this, so the vector can go back
  SetInterruptVector(PORT_VECTOR, savedVector);
}

bool SerialPortOpenFailed() { return deviceOpenFailed; }

void ForgetLineErrors() {
  lineError = false;
  if (SerialLineDown()) lineError = true;
}

void TakeWaitingBytes() { DeliverWaitingBytes(); }

void ResetSerialPort() {
  ResetPortModel();
  savedVector = nullptr;
  savedPicMask = 0;
  deviceOpenFailed = false;
  SetInterruptVector(PORT_VECTOR, nullptr);
}

}  // namespace spectro
