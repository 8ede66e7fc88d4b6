#include "console/window/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace spectro {
namespace {

constexpr std::uint8_t kColourIndexMask = 0x0F;  // no index reads past the 16 colours

// The first window coordinate (from the picture's edge) whose nearest source
// coordinate is at least `source`: ceil(source * scaled / length).
int FirstScaled(int source, int scaled, int length) {
  return static_cast<int>((static_cast<long>(source) * scaled + length - 1) / length);
}

// The source coordinate nearest to window coordinate `scaled`.
int NearestSource(int scaled, int length, int scaledLength) {
  return static_cast<int>(static_cast<long>(scaled) * length / scaledLength);
}

}  // namespace

PixelRect WindowRectOf(const PixelRect& region, const PixelRect& picture) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  const int left = FirstScaled(region.x, picture.width, SCREEN_WIDTH);
  const int right = FirstScaled(region.x + region.width, picture.width, SCREEN_WIDTH);
  const int top = FirstScaled(region.y, picture.height, SCREEN_HEIGHT);
  const int bottom = FirstScaled(region.y + region.height, picture.height, SCREEN_HEIGHT);
  return {picture.x + left, picture.y + top, right - left, bottom - top};
}

std::vector<std::uint16_t> SourceColumns(const PixelRect& picture) {
  std::vector<std::uint16_t> columns(static_cast<std::size_t>(std::max(picture.width, 0)));
  for (std::size_t x = 0; x < columns.size(); ++x) {
    columns[x] =
        static_cast<std::uint16_t>(NearestSource(static_cast<int>(x), SCREEN_WIDTH, picture.width));
  }
  return columns;
}

void ScaleRegion(const Framebuffer& source, const WindowColours& colours, const PixelRect& picture,
                 const std::vector<std::uint16_t>& columns, const PixelRect& region,
                 std::uint32_t* pixels, std::size_t pitch) {
  const PixelRect target = WindowRectOf(region, picture);
  int previousSourceRow = -1;
  std::uint32_t* previousRow = nullptr;
  for (int y = target.y; y < target.y + target.height; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
    const int sourceRow = NearestSource(y - picture.y, SCREEN_HEIGHT, picture.height);
    if (sourceRow == previousSourceRow) {
      // The same source row again: copy the window row just made.
      std::memcpy(row + target.x, previousRow + target.x,
                  static_cast<std::size_t>(target.width) * sizeof(std::uint32_t));
    } else {
      const std::uint8_t* indices = &source[static_cast<std::size_t>(sourceRow * SCREEN_WIDTH)];
      const std::uint16_t* nearest = columns.data() + (target.x - picture.x);
      std::uint32_t* out = row + target.x;
      for (int i = 0; i < target.width; ++i)
        out[i] = colours[indices[nearest[i]] & kColourIndexMask];
    }
    previousSourceRow = sourceRow;
    previousRow = row;
  }
}

std::vector<PixelRect> DirtyRegions(const DirtyTiles& tiles) {
  std::vector<PixelRect> regions;
  std::vector<PixelRect> open;  // runs of the row above, in tiles, that may grow down
  for (int row = 0; row < TILE_ROWS; ++row) {
    std::vector<PixelRect> runs;
    for (int column = 0; column < TILE_COLUMNS;) {
      if (!tiles.test(static_cast<std::size_t>(row * TILE_COLUMNS + column))) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < TILE_COLUMNS &&
             tiles.test(static_cast<std::size_t>(row * TILE_COLUMNS + column)))
        ++column;
      runs.push_back({start, row, column - start, 1});
    }
    std::vector<PixelRect> stillOpen;
    for (const PixelRect& run : runs) {
      bool merged = false;
      for (PixelRect& above : open) {
        if (above.x == run.x && above.width == run.width && above.height > 0) {
          ++above.height;
          stillOpen.push_back(above);
          above.height = 0;  // taken over by stillOpen
          merged = true;
          break;
        }
      }
      if (!merged) stillOpen.push_back(run);
    }
    for (const PixelRect& above : open) {
      if (above.height > 0) regions.push_back(above);
    }
    open = std::move(stillOpen);
  }
  for (const PixelRect& above : open)
    regions.push_back(above);
  for (PixelRect& region : regions) {
    region = {region.x * TILE_WIDTH, region.y * TILE_HEIGHT, region.width * TILE_WIDTH,
              region.height * TILE_HEIGHT};
  }
  return regions;
}

}  // namespace spectro
