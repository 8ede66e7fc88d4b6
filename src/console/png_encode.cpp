#include "console/png_encode.h"

#include <png.h>

#include <array>
#include <string>

namespace spectro {
namespace {

constexpr int kBitDepth = 8;
constexpr unsigned kRedShift = 16;
constexpr unsigned kGreenShift = 8;
constexpr unsigned kByteMask = 0xFF;
constexpr std::size_t kMostColours = 256;

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp: nothing here has a destructor to skip.
bool Encode(int width, int height, std::span<const std::uint8_t> pixels, const png_color* palette,
            int colours, std::string* bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, bytes, Append, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               kBitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    png_write_row(png, &pixels[row]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> pixels,
                      std::span<const std::uint32_t> palette, std::string& bytes) {
  if (palette.empty() || palette.size() > kMostColours || width <= 0 || height <= 0) return false;
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  std::array<png_color, kMostColours> colours{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[i].red = static_cast<png_byte>(palette[i] >> kRedShift & kByteMask);
    colours[i].green = static_cast<png_byte>(palette[i] >> kGreenShift & kByteMask);
    colours[i].blue = static_cast<png_byte>(palette[i] & kByteMask);
  }
  bytes.clear();
  return Encode(width, height, pixels, colours.data(), static_cast<int>(palette.size()), &bytes);
}

}  // namespace spectro
