// UTF-8 <-> UTF-16 for the Win32 file calls. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spectro::win32 {

// Nothing for text that is no UTF-8 (a name that cannot be one on the disk).
std::optional<std::wstring> WideFromUtf8(std::string_view text);
// Bad sequences (a lone surrogate) come out as U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace spectro::win32
