// Decoding of the UTF-8 text that SDL's text input delivers. Pure, any thread.
#pragma once

#include <string>
#include <string_view>

namespace spectro {

// The characters of `text`. A malformed sequence (a stray continuation byte, a
// truncated or overlong sequence, a surrogate, beyond U+10FFFF) is skipped
// byte by byte, so the characters after it survive.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace spectro
