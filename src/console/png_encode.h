// A picture of colour indices as the bytes of a PNG file (8-bit palette), in
// memory, written with libpng. Any thread; allocates.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace spectro {

// `pixels`: width x height indices, row by row from the top; `palette`:
// 0xRRGGBB for each index used (at most 256). False when libpng fails or the
// sizes do not fit.
bool EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> pixels,
                      std::span<const std::uint32_t> palette, std::string& bytes);

}  // namespace spectro
