// The floor reference's line on Windows: the COM port set up by the program's
// own win32_line, read with one overlapped read at a time (what the driver
// holds, or one byte), the window's messages taken while it waits.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "floor/floor_line.h"
#include "port/serial_device.h"
#include "port/uart_registers.h"
#include "port/win32/win32_line.h"

namespace spectro::bench {
namespace {

HANDLE port = INVALID_HANDLE_VALUE;
HANDLE readDone = nullptr;  // the read's OVERLAPPED event

void TakeMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

bool OpenFloorLine() {
  const std::string name = SerialDeviceName();
  std::string reason;
  port = OpenComLine(ComDevicePath(name), {DIVISOR_1200_BAUD, LCR_8N1, MCR_DTR | MCR_OUT2}, reason);
  readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (port == INVALID_HANDLE_VALUE || readDone == nullptr) {
    std::fprintf(stderr, "floor_reference: %s: %s\n", name.c_str(), reason.c_str());
    return false;
  }
  return true;
}

std::size_t WaitForFloorBytes(std::span<std::uint8_t> into) {
  for (;;) {
    const LineCondition line = TakeLineCondition(port);
    if (!line.answered) return 0;
    const auto wanted = static_cast<DWORD>(std::clamp<std::size_t>(line.queued, 1, into.size()));
    OVERLAPPED overlapped{};
    overlapped.hEvent = readDone;
    DWORD count = 0;
    if (!ReadFile(port, into.data(), wanted, nullptr, &overlapped)) {
      if (GetLastError() != ERROR_IO_PENDING) return 0;
      while (MsgWaitForMultipleObjectsEx(1, &readDone, INFINITE, QS_ALLINPUT,
                                         MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
        TakeMessages();
      }
    }
    if (!GetOverlappedResult(port, &overlapped, &count, TRUE)) {
      if (!TakeLineCondition(port).answered) return 0;
      continue;  // a read that ended early on a port that is still there
    }
    if (count > 0) return count;
  }
}

}  // namespace spectro::bench
