// An indexed picture as the bytes of a PNG file (8-bit palette), in memory,
// by the program's own encoder (console/png_encode.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "spectro_tool/indexed_image.h"

namespace spectro::tool {

// `palette`: 0xRRGGBB for each colour index the picture uses. False when
// the encoder fails.
bool EncodePng(const IndexedImage& image, std::span<const std::uint32_t> palette,
               std::string& bytes);

}  // namespace spectro::tool
