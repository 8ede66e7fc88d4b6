// The one 640 x 350 framebuffer of colour indices that all drawing goes into,
// and the counts of the drawing calls made on it. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"

namespace spectro {

using Framebuffer = std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>;
extern Framebuffer framebuffer;

inline std::uint8_t PixelAt(int x, int y) {
  return framebuffer[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
}

struct DrawCounts {
  std::uint64_t fills = 0;
  std::uint64_t lines = 0;
  std::uint64_t texts = 0;
  std::uint64_t Total() const { return fills + lines + texts; }
};
// Every FillBox, DrawLine and DrawText adds one, whether or not it painted a pixel.
extern DrawCounts drawCounts;

// Framebuffer black, counts zero, alignment centred: the state of a fresh screen.
void ResetFramebuffer();

// RGB of each colour index, 0xRRGGBB (the EGA default palette).
inline constexpr std::array<std::uint32_t, 16> EGA_PALETTE = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace spectro
