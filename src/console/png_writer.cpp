#include "console/png_writer.h"

#include <png.h>

#include <array>
#include <cstdio>

namespace spectro {
namespace {

bool WritePng(std::FILE* file, const Framebuffer& pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, EGA_PALETTE.size()> palette{};
  for (std::size_t i = 0; i < EGA_PALETTE.size(); ++i) {
    palette[i].red = static_cast<png_byte>(EGA_PALETTE[i] >> 16);
    palette[i].green = static_cast<png_byte>(EGA_PALETTE[i] >> 8);
    palette[i].blue = static_cast<png_byte>(EGA_PALETTE[i]);
  }
  png_set_PLTE(png, info, palette.data(), static_cast<int>(EGA_PALETTE.size()));
  png_write_info(png, info);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    png_write_row(png, &pixels[static_cast<std::size_t>(y * SCREEN_WIDTH)]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteFramebufferPng(const Framebuffer& pixels, const std::string& path) {
  const std::string partial = path + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = WritePng(file, pixels);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace spectro
