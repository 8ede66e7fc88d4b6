// FillBox, DrawLine, DrawText and SetTextAlign on the shared framebuffer. Every
// pixel is clipped to the screen; nothing is ever written outside it.
#include <algorithm>
#include <cstdlib>

#include "console/console.h"
#include "console/font.h"
#include "console/framebuffer.h"
#include "state/instrumentation.h"

namespace spectro {

Framebuffer framebuffer{};
DirtyTiles dirtyTiles{};
FillPattern solidPattern{};

namespace {

HorizontalAlign horizontalAlign = HorizontalAlign::Centre;

constexpr int kCellSize = 8;

// Marks the tiles of a box (corners in any order) as changed; clipped.
void MarkDirty(int x1, int y1, int x2, int y2) {
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), SCREEN_WIDTH - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), SCREEN_HEIGHT - 1);
  if (left > right || top > bottom) return;
  for (int row = top / TILE_HEIGHT; row <= bottom / TILE_HEIGHT; ++row) {
    for (int column = left / TILE_WIDTH; column <= right / TILE_WIDTH; ++column) {
      dirtyTiles.set(static_cast<std::size_t>(row * TILE_COLUMNS + column));
    }
  }
}

inline void PutPixel(int x, int y, Colour colour) {
  if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return;
  framebuffer[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] = static_cast<std::uint8_t>(colour);
}

}  // namespace

void ResetFramebuffer() {
  framebuffer.fill(BLACK);
  drawCounts = {};
  dirtyTiles.set();
  framebufferStamp = 0;
  horizontalAlign = HorizontalAlign::Centre;
}

FillPattern CurrentFillPattern() { return SOLID_FILL; }

void FillBox(int x1, int y1, int x2, int y2, const FillPattern& pattern, Colour colour) {
  ++drawCounts.fills;
  const int left = std::max(x1, 0);
  const int right = std::min(x2, SCREEN_WIDTH - 1);
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, SCREEN_HEIGHT - 1);
  const auto paint = static_cast<std::uint8_t>(colour);
  if (left <= right && top <= bottom) MarkDirty(left, top, right, bottom);
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t rowBits = pattern[static_cast<std::size_t>(y % 8)];
    std::uint8_t* row = &framebuffer[static_cast<std::size_t>(y * SCREEN_WIDTH)];
    for (int x = left; x <= right; ++x) {
      const bool set = (rowBits & (0x80 >> (x % 8))) != 0;
      row[x] = set ? paint : static_cast<std::uint8_t>(BLACK);
    }
  }
}

void DrawLine(int x1, int y1, int x2, int y2, Colour colour) {
  ++drawCounts.lines;
  MarkDirty(x1, y1, x2, y2);
  // Bresenham over the longer axis, both end points included.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int stepX = x1 < x2 ? 1 : -1;
  const int stepY = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    PutPixel(x, y, colour);
    if (x == x2 && y == y2) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y += stepY;
    }
  }
}

void DrawText(int x, int y, std::string_view text, Colour colour) {
  ++drawCounts.texts;
  const int count = static_cast<int>(text.size());
  int left = horizontalAlign == HorizontalAlign::Left ? x : x - (kCellSize / 2) * count;
  const int top = y - kCellSize / 2;  // vertically centred: rows y - 4 .. y + 3
  if (count > 0) MarkDirty(left, top, left + kCellSize * count - 1, top + kCellSize - 1);
  for (char c : text) {
    const Glyph& glyph = font8x8[static_cast<unsigned char>(c)];
    for (int row = 0; row < kCellSize; ++row) {
      const std::uint8_t bits = glyph[static_cast<std::size_t>(row)];
      for (int col = 0; col < kCellSize; ++col) {
        if ((bits & (0x80 >> col)) != 0) PutPixel(left + col, top + row, colour);
      }
    }
    left += kCellSize;
  }
}

void SetTextAlign(HorizontalAlign horizontal, VerticalAlign /*vertical: always centre*/) {
  horizontalAlign = horizontal;
}

}  // namespace spectro
