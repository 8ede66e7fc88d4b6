// The names of the screen pictures that PrintScreen saves. Pure, any thread.
#pragma once

#include <ctime>
#include <string>

namespace spectro {

// "screen-YYYYMMDD-HHMMSS.png" for the local time `when`. `number` 1 is the
// first picture of that second; the later ones (2, 3, ...) get "-2", "-3", ...
// before the ".png", so that no picture replaces another.
std::string ScreenshotFileName(const std::tm& when, int number);

}  // namespace spectro
