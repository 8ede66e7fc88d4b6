#include "spectro_tool/indexed_image.h"

#include <algorithm>

#include "console/font.h"

namespace spectro::tool {
namespace {

constexpr unsigned kLeftmostPixel = 0x80;

std::size_t IndexOf(const IndexedImage& image, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
         static_cast<std::size_t>(x);
}

bool Inside(const IndexedImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

}  // namespace

IndexedImage MakeImage(int width, int height, std::uint8_t colour) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
  return image;
}

std::uint8_t PixelAt(const IndexedImage& image, int x, int y) {
  return image.pixels[IndexOf(image, x, y)];
}

void FillBox(IndexedImage& image, int left, int top, int width, int height, std::uint8_t colour) {
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + width, image.width);
  const int y1 = std::min(top + height, image.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x)
      image.pixels[IndexOf(image, x, y)] = colour;
  }
}

void DrawText(IndexedImage& image, int x, int y, std::string_view text, std::uint8_t colour) {
  for (const char c : text) {
    const Glyph& glyph = font8x8[static_cast<unsigned char>(c)];
    for (int row = 0; row < GLYPH_SIZE; ++row) {
      for (int column = 0; column < GLYPH_SIZE; ++column) {
        const bool set = (glyph[static_cast<std::size_t>(row)] & (kLeftmostPixel >> column)) != 0;
        if (set && Inside(image, x + column, y + row))
          image.pixels[IndexOf(image, x + column, y + row)] = colour;
      }
    }
    x += GLYPH_SIZE;
  }
}

int TextWidth(std::string_view text) { return static_cast<int>(text.size()) * GLYPH_SIZE; }

}  // namespace spectro::tool
