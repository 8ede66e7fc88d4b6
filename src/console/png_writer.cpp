#include "console/png_writer.h"

#include <cstdio>
#include <string>

#include "console/png_encode.h"

namespace spectro {

bool WriteFramebufferPng(const Framebuffer& pixels, const std::string& path) {
  std::string bytes;
  if (!EncodeIndexedPng(SCREEN_WIDTH, SCREEN_HEIGHT, pixels, EGA_PALETTE, bytes)) return false;
  const std::string partial = path + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace spectro
