#include "port/win32/win32_line.h"

#include <algorithm>
#include <array>

#include "console/win32/system_text.h"
#include "port/uart_registers.h"

namespace spectro {
namespace {

constexpr const char* kInUse = "in use by another program";
constexpr DWORD kQueueBytes = 4096;  // each way; the line brings 120 bytes a second
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

BYTE ByteSize(std::uint8_t lineControl) {
  switch (lineControl & LCR_WORD_LENGTH_MASK) {
    case LCR_WORD_5_BITS:
      return 5;
    case LCR_WORD_6_BITS:
      return 6;
    case LCR_WORD_7_BITS:
      return 7;
    default:
      return 8;
  }
}

BYTE Parity(std::uint8_t lineControl) {
  if ((lineControl & LCR_PARITY_ENABLE) == 0) return NOPARITY;
  const bool even = (lineControl & LCR_EVEN_PARITY) != 0;
  // Stick parity: the bit is always 1 for odd, always 0 for even.
  if ((lineControl & LCR_STICK_PARITY) != 0) return even ? SPACEPARITY : MARKPARITY;
  return even ? EVENPARITY : ODDPARITY;
}

BYTE StopBits(std::uint8_t lineControl) {
  if ((lineControl & LCR_TWO_STOP_BITS) == 0) return ONESTOPBIT;
  // With five data bits the UART's "two" stop bits are one and a half.
  return ByteSize(lineControl) == 5 ? ONE5STOPBITS : TWOSTOPBITS;
}

// A bare port name: no folder, no drive.
bool IsBareName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos;
}

HANDLE Fail(HANDLE port, std::string& reason, const std::string& why) {
  reason = why;
  if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  return INVALID_HANDLE_VALUE;
}

HANDLE FailLastError(HANDLE port, std::string& reason) {
  return Fail(port, reason, win32::SystemErrorText(GetLastError()));
}

// DTR and RTS as MCR gives them, where the driver can set them; one that
// cannot (Wine on a pseudo-terminal says ERROR_NOT_SUPPORTED) keeps what the
// DCB set.
void SetModemLines(HANDLE port, std::uint8_t modemControl) {
  EscapeCommFunction(port, (modemControl & MCR_DTR) != 0 ? SETDTR : CLRDTR);
  EscapeCommFunction(port, (modemControl & MCR_RTS) != 0 ? SETRTS : CLRRTS);
}

}  // namespace

std::wstring ComDevicePath(std::string_view name) {
  std::wstring path(name.begin(), name.end());  // port names are ASCII
  if (IsBareName(name)) path.insert(0, kDevicePrefix);
  return path;
}

bool MakeLineControl(const LineSettings& line, DCB& dcb) {
  if (line.divisor == 0) return false;
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = UART_BAUD_BASE / line.divisor;
  dcb.ByteSize = ByteSize(line.lineControl);
  dcb.Parity = Parity(line.lineControl);
  dcb.StopBits = StopBits(line.lineControl);
  dcb.fBinary = TRUE;
  dcb.fParity = (line.lineControl & LCR_PARITY_ENABLE) != 0 ? TRUE : FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = (line.modemControl & MCR_DTR) != 0 ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = (line.modemControl & MCR_RTS) != 0 ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;  // errors are taken by ClearCommError, reads go on
  return true;
}

HANDLE OpenComLine(const std::wstring& path, const LineSettings& line, std::string& reason) {
  DCB dcb{};
  if (!MakeLineControl(line, dcb))
    return Fail(INVALID_HANDLE_VALUE, reason, "no line speed for the divisor");
  const HANDLE port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      return Fail(port, reason, kInUse);
    }
    return Fail(port, reason, win32::SystemErrorText(error));
  }
  DCB current{};
  current.DCBlength = sizeof current;
  if (!GetCommState(port, &current)) return Fail(port, reason, "not a communications port");
  if (!MakeLineControl(line, current)) return Fail(port, reason, "no line speed for the divisor");
  if (!SetupComm(port, kQueueBytes, kQueueBytes)) return FailLastError(port, reason);
  if (!SetCommState(port, &current)) return FailLastError(port, reason);
  COMMTIMEOUTS timeouts{};
  // MAXDWORD, MAXDWORD and a constant: a read returns at once with what is
  // there, waits for the first byte when nothing is, and returns empty after
  // the constant.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = READ_IDLE_TIMEOUT_MS;
  if (!SetCommTimeouts(port, &timeouts)) return FailLastError(port, reason);
  SetModemLines(port, line.modemControl);
  if (!PurgeComm(port, PURGE_RXCLEAR | PURGE_RXABORT)) return FailLastError(port, reason);
  TakeLineCondition(port);
  return port;
}

LineCondition TakeLineCondition(HANDLE port) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(port, &errors, &status)) return {};
  LineCondition condition;
  condition.answered = true;
  if ((errors & CE_FRAME) != 0) condition.errors |= LSR_FRAMING_ERROR;
  if ((errors & CE_RXPARITY) != 0) condition.errors |= LSR_PARITY_ERROR;
  if ((errors & (CE_OVERRUN | CE_RXOVER)) != 0) condition.errors |= LSR_OVERRUN_ERROR;
  if ((errors & CE_BREAK) != 0) condition.errors |= LSR_BREAK;
  condition.queued = status.cbInQue;
  return condition;
}

}  // namespace spectro
