// Scales parts of the 640 x 350 framebuffer into a window's 32-bit pixels,
// nearest neighbour, into the picture rectangle of the window. Pure: no system,
// any thread. Units: framebuffer pixels for regions, window pixels otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/framebuffer.h"
#include "console/window/screen_geometry.h"

namespace spectro {

// The 32-bit value of each colour index in the window's pixel format.
using WindowColours = std::array<std::uint32_t, EGA_PALETTE.size()>;

// The window pixels whose nearest framebuffer pixel lies in `region`.
PixelRect WindowRectOf(const PixelRect& region, const PixelRect& picture);

// For each column of the picture, the framebuffer column nearest to it.
std::vector<std::uint16_t> SourceColumns(const PixelRect& picture);

// Writes the window pixels of `region` (a part of the framebuffer) into
// `pixels`, a window of rows `pitch` pixels apart; `columns` comes from
// SourceColumns(picture).
void ScaleRegion(const Framebuffer& source, const WindowColours& colours, const PixelRect& picture,
                 const std::vector<std::uint16_t>& columns, const PixelRect& region,
                 std::uint32_t* pixels, std::size_t pitch);

// The dirty tiles as framebuffer rectangles: runs of dirty tiles in a tile row,
// merged with the same run of the rows below.
std::vector<PixelRect> DirtyRegions(const DirtyTiles& tiles);

}  // namespace spectro
