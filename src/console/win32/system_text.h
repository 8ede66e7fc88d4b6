// Text between the program and Win32, shared by every Win32 part (window,
// serial device, files): UTF-8 <-> UTF-16, and the system's words for an
// error code. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spectro::win32 {

// Nothing for text that is no UTF-8 (a name that cannot be one on the disk).
std::optional<std::wstring> WideFromUtf8(std::string_view text);
// Bad sequences (a lone surrogate) come out as U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
// One line of the system's text for a GetLastError() code, without a final
// full stop; "error N" when the system has none.
std::string SystemErrorText(unsigned long error);

}  // namespace spectro::win32
