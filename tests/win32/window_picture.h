// What an X window shows, read from the X server, for tests of the program's
// presentation: the pixels in the window, not the framebuffer PrintScreen saves.
#pragma once

#include <optional>
#include <string>

#include "support/png_image.h"
#include "support/x_server.h"

namespace spectro::test {

// The pixels of window `window` (an xdotool window id) as 0xRRGGBB; nothing
// when it cannot be read.
std::optional<RgbImage> WindowPicture(const XServer& x, const std::string& window);

// The 640 x 350 `screen` as a window of `width` x `height` shows it: scaled
// nearest neighbour into the largest 4:3 rectangle, black bars around it.
RgbImage ScaledScreen(const RgbImage& screen, int width, int height);

}  // namespace spectro::test
