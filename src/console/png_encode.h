// A picture of colour indices as the bytes of a PNG file (8-bit palette), in
// memory: with libpng on Linux, with zlib (png_encode_zlib.cpp) where there is
// no libpng, as on Windows. Any thread; allocates.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace spectro {

// `pixels`: width x height indices, row by row from the top; `palette`:
// 0xRRGGBB for each index used (at most 256). False when the encoder fails or
// the sizes do not fit.
bool EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> pixels,
                      std::span<const std::uint32_t> palette, std::string& bytes);

}  // namespace spectro
