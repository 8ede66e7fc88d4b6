#include "port/port_io.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "port/port_constants.h"
#include "port/port_io_test_hooks.h"
#include "port/serial_device.h"
#include "port/uart_registers.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"

namespace spectro {

std::atomic<ReceiveWakeup> receiveWakeup{nullptr};

namespace {

// Values that a read of a port the model does not have gives: an open bus.
constexpr std::uint8_t kNoDevice = 0xFF;
constexpr std::uint16_t kUartRegisterCount = 8;
constexpr std::uint8_t kIerWritable =
    IER_RECEIVED_DATA | IER_THR_EMPTY | IER_LINE_STATUS | IER_MODEM_STATUS;
constexpr std::uint8_t kMcrWritable = MCR_DTR | MCR_RTS | MCR_OUT1 | MCR_OUT2 | MCR_LOOPBACK;
constexpr int kNoForcedStatus = -1;

struct Uart {
  std::atomic<std::uint8_t> ier{0};
  std::atomic<std::uint8_t> lcr{0};
  std::atomic<std::uint8_t> mcr{0};
  std::atomic<std::uint8_t> dll{0};
  std::atomic<std::uint8_t> dlm{0};
  std::atomic<std::uint8_t> lastReceived{0};  // what RBR holds outside the handler
  std::atomic<std::uint8_t> sendErrors{0};    // shown by the next LSR read of the main flow
  std::atomic<int> forcedStatus{kNoForcedStatus};
};

Uart uart;
std::atomic<std::uint8_t> picMask{PIC_MASK_AT_START};
std::atomic<bool> inService{false};  // delivered, end of interrupt not yet written
std::atomic<std::uint32_t> gateVersion{0};
std::atomic<bool> lineDown{false};  // no device behind the port

// The byte that the handler running on this thread was raised for.
struct ReceivedByte {
  std::uint8_t lineStatus;
  std::uint8_t data;
};
thread_local const ReceivedByte* servicing = nullptr;

// The trace, written only while a single-threaded test records.
constexpr std::size_t kTraceCapacity = 512;
std::array<PortAccess, kTraceCapacity> trace{};
std::atomic<std::size_t> traceLength{0};
std::atomic<bool> tracing{false};

void Record(PortAccess::Kind kind, std::uint16_t port, std::uint8_t value) noexcept {
  if (!tracing.load(std::memory_order_relaxed)) return;
  const std::size_t at = traceLength.fetch_add(1);
  if (at < kTraceCapacity) trace[at] = {kind, port, value};
}

void GateChanged() noexcept {
  gateVersion.fetch_add(1);
  gateVersion.notify_all();
}

bool DivisorLatch() noexcept { return (uart.lcr.load() & LCR_DIVISOR_LATCH) != 0; }

bool IsUartPort(std::uint16_t port) noexcept {
  return port >= PORT_BASE && port < PORT_BASE + kUartRegisterCount;
}

std::uint8_t TransmitterStatus() noexcept {
  const int forced = uart.forcedStatus.exchange(kNoForcedStatus);
  if (forced != kNoForcedStatus) return static_cast<std::uint8_t>(forced);
  return static_cast<std::uint8_t>(LSR_TRANSMITTER_IDLE | uart.sendErrors.exchange(0));
}

std::uint8_t ReadUart(std::uint16_t offset) noexcept {
  switch (offset) {
    case UART_RBR:  // also UART_DLL
      if (DivisorLatch()) return uart.dll.load();
      return servicing != nullptr ? servicing->data : uart.lastReceived.load();
    case UART_IER:  // also UART_DLM
      return DivisorLatch() ? uart.dlm.load() : uart.ier.load();
    case UART_LCR:
      return uart.lcr.load();
    case UART_MCR:
      return uart.mcr.load();
    case UART_LSR:
      return servicing != nullptr ? servicing->lineStatus : TransmitterStatus();
    default:
      return kNoDevice;  // IIR, MSR and the scratch register are not modelled
  }
}

void Transmit(std::uint8_t value) noexcept {
  if (!WriteSerialDevice(value)) uart.sendErrors.fetch_or(LSR_OVERRUN_ERROR);
}

void WriteUart(std::uint16_t offset, std::uint8_t value) noexcept {
  switch (offset) {
    case UART_THR:  // also UART_DLL
      if (DivisorLatch()) {
        uart.dll = value;
      } else {
        Transmit(value);
      }
      break;
    case UART_IER:  // also UART_DLM
      if (DivisorLatch()) {
        uart.dlm = value;
      } else {
        uart.ier = static_cast<std::uint8_t>(value & kIerWritable);
        GateChanged();
      }
      break;
    case UART_LCR:
      uart.lcr = value;
      break;
    case UART_MCR:
      uart.mcr = static_cast<std::uint8_t>(value & kMcrWritable);
      GateChanged();
      break;
    default:
      break;  // LSR is read-only; IIR/FCR, MSR and scratch are not modelled
  }
}

bool GateOpen() noexcept {
  return (uart.ier.load() & IER_RECEIVED_DATA) != 0 && (uart.mcr.load() & MCR_OUT2) != 0 &&
         (picMask.load() & PORT_IRQ_BIT) == 0 && !inService.load();
}

}  // namespace

std::uint8_t PortRead(std::uint16_t port) noexcept {
  std::uint8_t value = kNoDevice;
  if (port == PIC_MASK_PORT) {
    value = picMask.load();
  } else if (IsUartPort(port)) {
    value = ReadUart(static_cast<std::uint16_t>(port - PORT_BASE));
  }
  Record(PortAccess::Kind::Read, port, value);
  return value;
}

void PortWrite(std::uint16_t port, std::uint8_t value) noexcept {
  Record(PortAccess::Kind::Write, port, value);
  if (port == PIC_MASK_PORT) {
    picMask = value;
    GateChanged();
  } else if (port == PIC_COMMAND_PORT) {
    if (value == PIC_EOI) {
      inService = false;
      GateChanged();
    }
  } else if (IsUartPort(port)) {
    WriteUart(static_cast<std::uint16_t>(port - PORT_BASE), value);
  }
}

void IoDelay() noexcept { Record(PortAccess::Kind::Delay, 0, 0); }

bool OpenPortDevice() {
  LineSettings line;
  line.divisor = static_cast<std::uint16_t>((uart.dlm.load() << 8) | uart.dll.load());
  line.lineControl = static_cast<std::uint8_t>(uart.lcr.load() & ~LCR_DIVISOR_LATCH);
  line.modemControl = uart.mcr.load();
  const bool opened = OpenSerialDevice(line);
  lineDown = !opened;
  return opened;
}

void ClosePortDevice() { CloseSerialDevice(); }

void DeliverWaitingBytes() { DeliverWaitingInput(); }

bool SerialLineDown() noexcept { return lineDown.load(); }

// The line is marked down before the error flag is raised, so that a run
// start that clears the flag and then finds the line up cannot lose the error.
void ReportSerialDeviceLost() noexcept {
  lineDown = true;
  lineError = true;
  if (const ReceiveWakeup wake = receiveWakeup.load()) wake();  // the error is to be shown
}

void ReportSerialDeviceBack() noexcept { lineDown = false; }

bool DeliverReceivedByte(std::uint8_t lineStatus, std::uint8_t data) noexcept {
  if (!GateOpen()) return false;
  const InterruptHandler handler = GetInterruptVector(PORT_VECTOR);
  if (handler == nullptr) return false;
  if (inService.exchange(true)) return false;

  const ReceivedByte received{lineStatus, data};
  uart.lastReceived = data;
  servicing = &received;
  handler();
  servicing = nullptr;

  bytesDelivered.fetch_add(1);
  if (const ReceiveWakeup wake = receiveWakeup.load()) wake();
  return true;
}

std::uint32_t ReceiveGateVersion() noexcept { return gateVersion.load(); }

void WaitReceiveGateChange(std::uint32_t seen) noexcept { gateVersion.wait(seen); }

void WakeReceiveGateWaiters() noexcept { GateChanged(); }

void ResetPortModel(std::uint8_t picMaskAtStart) {
  ResetSerialDevice();
  uart.ier = 0;
  uart.lcr = 0;
  uart.mcr = 0;
  uart.dll = 0;
  uart.dlm = 0;
  uart.lastReceived = 0;
  uart.sendErrors = 0;
  uart.forcedStatus = kNoForcedStatus;
  picMask = picMaskAtStart;
  inService = false;
  lineDown = false;
  bytesDelivered = 0;
  receiveWakeup = nullptr;
  tracing = false;
  traceLength = 0;
  GateChanged();
}

void SetNextTransmitStatus(std::uint8_t lineStatus) { uart.forcedStatus = lineStatus; }

void StartPortTrace() {
  traceLength = 0;
  tracing = true;
}

std::vector<PortAccess> StopPortTrace() {
  tracing = false;
  const std::size_t length = std::min(traceLength.load(), kTraceCapacity);
  return {trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(length)};
}

}  // namespace spectro
