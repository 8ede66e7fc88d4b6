#include "console/window/screenshot_name.h"

#include <array>

namespace spectro {

std::string ScreenshotFileName(const std::tm& when, int number) {
  std::array<char, 32> stamp{};  // room for any year
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &when);
  std::string name = "screen-";
  name += stamp.data();
  if (number > 1) name += "-" + std::to_string(number);
  return name + ".png";
}

}  // namespace spectro
