// What tests and the in-process harness do with the port model beyond the
// program's own use of it (port_io.h): reset it, force a line status, record
// the port accesses. Main thread only, with no receive thread running.
#pragma once

#include <cstdint>
#include <vector>

namespace spectro {

// The mask register found at program start when nothing else is said.
inline constexpr std::uint8_t PIC_MASK_AT_START = 0xB8;

// Every register to its power-on state (UART registers 0), the 8259 mask to
// `picMaskAtStart`, no interrupt in service, the device reset and closed.
void ResetPortModel(std::uint8_t picMaskAtStart = PIC_MASK_AT_START);

// The value the next LSR read of the main flow gives, once, in place of the
// transmitter's status.
void SetNextTransmitStatus(std::uint8_t lineStatus);

// A record of the port accesses and IoDelay calls, for single-threaded tests.
struct PortAccess {
  enum class Kind : std::uint8_t { Read, Write, Delay };
  Kind kind;
  std::uint16_t port;  // 0 for Delay
  std::uint8_t value;  // the value read or written
  friend bool operator==(const PortAccess&, const PortAccess&) = default;
};
// Starts recording afresh; StopPortTrace ends it and gives what was recorded.
void StartPortTrace();
std::vector<PortAccess> StopPortTrace();

}  // namespace spectro
