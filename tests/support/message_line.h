// What the message line shows, for tests of the running program.
#pragma once

#include <string_view>

namespace spectro::test {

// Whether the message line shows `text` white on red, exactly as ShowError
// draws it (without its beep).
bool ErrorShown(std::string_view text);

}  // namespace spectro::test
