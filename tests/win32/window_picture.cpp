#include "win32/window_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "console/framebuffer.h"
#include "console/window/picture_scaler.h"
#include "console/window/screen_geometry.h"

namespace spectro::test {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// One channel of a TrueColor pixel as 8 bits.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long top = mask >> shift;
  return static_cast<std::uint32_t>(value * 255 / top);
}

}  // namespace

std::optional<RgbImage> WindowPicture(const XServer& x, const std::string& window) {
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(x.display().c_str()));
  if (!display) return std::nullopt;
  const auto id = static_cast<Window>(std::stoul(window));
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display.get(), id, &attributes) == 0) return std::nullopt;
  const std::unique_ptr<XImage, ImageDestroyer> image(
      XGetImage(display.get(), id, 0, 0, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
  if (!image) return std::nullopt;
  RgbImage picture{attributes.width, attributes.height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(picture.width * picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int column = 0; column < picture.width; ++column) {
      const unsigned long pixel = XGetPixel(image.get(), column, y);
      picture.pixels.push_back(Channel(pixel, image->red_mask) << 16 |
                               Channel(pixel, image->green_mask) << 8 |
                               Channel(pixel, image->blue_mask));
    }
  }
  return picture;
}

RgbImage ScaledScreen(const RgbImage& screen, int width, int height) {
  Framebuffer indices{};
  for (std::size_t i = 0; i < indices.size() && i < screen.pixels.size(); ++i) {
    const auto found = std::find(EGA_PALETTE.begin(), EGA_PALETTE.end(), screen.pixels[i]);
    indices[i] = static_cast<std::uint8_t>(found - EGA_PALETTE.begin());
  }
  WindowColours colours{};
  std::copy(EGA_PALETTE.begin(), EGA_PALETTE.end(), colours.begin());
  const PixelRect picture = PictureRect({width, height});
  RgbImage scaled{width, height,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0)};
  ScaleRegion(indices, colours, picture, SourceColumns(picture),
              {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, scaled.pixels.data(),
              static_cast<std::size_t>(width));
  return scaled;
}

}  // namespace spectro::test
