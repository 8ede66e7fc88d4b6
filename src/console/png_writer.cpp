#include "console/png_writer.h"

#include "console/png_encode.h"

namespace spectro {

bool EncodeFramebufferPng(const Framebuffer& pixels, std::string& bytes) {
  return EncodeIndexedPng(SCREEN_WIDTH, SCREEN_HEIGHT, pixels, EGA_PALETTE, bytes);
}

}  // namespace spectro
