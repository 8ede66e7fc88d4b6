#include "console/window/changed_part.h"

#include <algorithm>
#include <cstring>

#include "console/window/picture_scaler.h"

namespace spectro {

std::vector<PixelRect> RegionsToPresent(bool whole, DirtyTiles& tiles, const Framebuffer& now,
                                        const Framebuffer& shown) {
  if (whole) {
    tiles.reset();
    return {PixelRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}};
  }
  std::vector<PixelRect> regions = DirtyRegions(tiles);
  tiles.reset();
  for (PixelRect& region : regions)
    region = ChangedPart(now, shown, region);
  std::erase_if(regions, [](const PixelRect& r) { return r.width == 0; });
  return regions;
}

PixelRect ChangedPart(const Framebuffer& now, const Framebuffer& shown, const PixelRect& region) {
  int top = -1, bottom = -1, left = region.x + region.width, right = region.x - 1;
  for (int y = region.y; y < region.y + region.height; ++y) {
    const auto start = static_cast<std::size_t>(y * SCREEN_WIDTH + region.x);
    const std::uint8_t* nowRow = &now[start];
    const std::uint8_t* shownRow = &shown[start];
    const auto width = static_cast<std::size_t>(region.width);
    if (std::memcmp(nowRow, shownRow, width) == 0) continue;
    std::size_t first = 0;
    while (nowRow[first] == shownRow[first])
      ++first;
    std::size_t last = width - 1;
    while (nowRow[last] == shownRow[last])
      --last;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, region.x + static_cast<int>(first));
    right = std::max(right, region.x + static_cast<int>(last));
  }
  if (top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

void CopyRegion(const Framebuffer& from, Framebuffer& to, const PixelRect& region) {
  for (int y = region.y; y < region.y + region.height; ++y) {
    const auto start = static_cast<std::size_t>(y * SCREEN_WIDTH + region.x);
    std::memcpy(&to[start], &from[start], static_cast<std::size_t>(region.width));
  }
}

}  // namespace spectro
