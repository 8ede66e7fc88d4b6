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

std::optional<std::string> NameNewPicture(
    const std::tm& when, const std::function<PictureNaming(const std::string& name)>& give) {
  for (int number = 1; number <= SCREENSHOTS_PER_SECOND; ++number) {
    std::string name = ScreenshotFileName(when, number);
    switch (give(name)) {
      case PictureNaming::kNamed:
        return name;
      case PictureNaming::kNameTaken:
        continue;
      case PictureNaming::kFailed:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace spectro
