#include "spectro_tool/png_encode.h"

#include "console/png_encode.h"

namespace spectro::tool {

bool EncodePng(const IndexedImage& image, std::span<const std::uint32_t> palette,
               std::string& bytes) {
  return EncodeIndexedPng(image.width, image.height, image.pixels, palette, bytes);
}

}  // namespace spectro::tool
