// An indexed picture as the bytes of a PNG file (8-bit palette), in memory,
// written with libpng.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "spectro_tool/indexed_image.h"

namespace spectro::tool {

// `palette`: 0xRRGGBB for each colour index the picture uses. False when
// libpng fails.
bool EncodePng(const IndexedImage& image, std::span<const std::uint32_t> palette,
               std::string& bytes);

}  // namespace spectro::tool
