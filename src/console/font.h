// The 256 glyphs of code page 437 in the shapes of the PC's 8 x 8 ROM font,
// generated at build time. Row 0 is the top; the most significant bit of a row
// is its leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace spectro {

using Glyph = std::array<std::uint8_t, 8>;
extern const std::array<Glyph, 256> font8x8;

// The Unicode character each code of the PC character set shows.
extern const std::array<char32_t, 256> codePageUnicode;

// The PC character for a Unicode character; 0 when the character set lacks it.
std::uint8_t UnicodeToCodePage(char32_t character);

inline constexpr std::uint8_t FULL_BLOCK = 0xDB;

}  // namespace spectro
