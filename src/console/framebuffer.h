// The one 640 x 350 framebuffer of colour indices that all drawing goes into,
// and which parts of it changed. Main thread only.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "console/console.h"

namespace spectro {

using Framebuffer = std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>;
extern Framebuffer framebuffer;

inline std::uint8_t PixelAt(int x, int y) {
  return framebuffer[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
}

// The screen in tiles of 16 x 14 pixels, 40 across and 25 down; a tile is dirty
// once a drawing call touched it, until the binding has shown it. A binding can
// then show just what changed.
inline constexpr int TILE_WIDTH = 16;
inline constexpr int TILE_HEIGHT = 14;
inline constexpr int TILE_COLUMNS = SCREEN_WIDTH / TILE_WIDTH;
inline constexpr int TILE_ROWS = SCREEN_HEIGHT / TILE_HEIGHT;
static_assert(TILE_COLUMNS * TILE_WIDTH == SCREEN_WIDTH &&
              TILE_ROWS * TILE_HEIGHT == SCREEN_HEIGHT);
using DirtyTiles = std::bitset<TILE_COLUMNS * TILE_ROWS>;
extern DirtyTiles dirtyTiles;

// Framebuffer black, alignment centred, every tile dirty, the drawing counts
// (state/instrumentation.h) zero: the state of a fresh screen.
void ResetFramebuffer();

// RGB of each colour index, 0xRRGGBB (the EGA default palette).
inline constexpr std::array<std::uint32_t, 16> EGA_PALETTE = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace spectro
