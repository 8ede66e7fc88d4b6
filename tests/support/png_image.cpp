#include "support/png_image.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace spectro::test {

std::optional<RgbImage> ReadPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  RgbImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.pixels.resize(static_cast<std::size_t>(result.width) *
                       static_cast<std::size_t>(result.height));
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    result.pixels[i] =
        static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
  }
  return result;
}

RgbImage FramebufferImage(const Framebuffer& pixels) {
  RgbImage image;
  image.width = SCREEN_WIDTH;
  image.height = SCREEN_HEIGHT;
  image.pixels.reserve(pixels.size());
  for (std::uint8_t index : pixels)
    image.pixels.push_back(EGA_PALETTE[index & 0x0F]);
  return image;
}

long CountDifferentPixels(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) {
    return static_cast<long>(std::max(a.pixels.size(), b.pixels.size()));
  }
  long different = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    different += a.pixels[i] != b.pixels[i];
  return different;
}

}  // namespace spectro::test
