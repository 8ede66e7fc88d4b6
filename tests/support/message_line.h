// What the message line shows, for tests of the running program.
#pragma once

#include <string_view>

namespace spectro::test {

// Whether the message line shows `text` white on red, exactly as ShowError
// draws it. Headless runs only: ShowError's beep is held back.
bool ErrorShown(std::string_view text);

}  // namespace spectro::test
