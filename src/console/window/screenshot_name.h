// The names of the screen pictures that PrintScreen saves, and the choice of
// a free one for a new picture. Pure, any thread.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace spectro {

// The names tried for the pictures of one second.
inline constexpr int SCREENSHOTS_PER_SECOND = 1000;

// "screen-YYYYMMDD-HHMMSS.png" for the local time `when`. `number` 1 is the
// first picture of that second; the later ones (2, 3, ...) get "-2", "-3", ...
// before the ".png", so that no picture replaces another.
std::string ScreenshotFileName(const std::tm& when, int number);

// How a binding's attempt to give a new picture a name went: the name is the
// picture's now, another file has it, or the attempt failed for another reason.
enum class PictureNaming { kNamed, kNameTaken, kFailed };

// Offers `give` the names of `when`'s second in turn, number 1 first, until one
// is not taken; each offer must take the name only when no file has it, in one
// step (so that two programs never take the same name). The name taken, or
// nothing: `give` failed, or every name of that second was taken.
std::optional<std::string> NameNewPicture(
    const std::tm& when, const std::function<PictureNaming(const std::string& name)>& give);

}  // namespace spectro
