// A picture of colour indices, drawn with boxes and the PC's 8 x 8 font.
// Everything drawn is clipped to the picture. Plain data and free functions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace spectro::tool {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row by row from the top
};

inline constexpr int GLYPH_SIZE = 8;

IndexedImage MakeImage(int width, int height, std::uint8_t colour);
std::uint8_t PixelAt(const IndexedImage& image, int x, int y);

void FillBox(IndexedImage& image, int left, int top, int width, int height, std::uint8_t colour);
// `text` in the 8 x 8 font (code page 437), its top left corner at x, y; the
// glyphs' set pixels only, the rest left as it is.
void DrawText(IndexedImage& image, int x, int y, std::string_view text, std::uint8_t colour);
int TextWidth(std::string_view text);

}  // namespace spectro::tool
