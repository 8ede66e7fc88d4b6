// What a binding that keeps a copy of the shown picture needs to present only
// what changed. Pure, any thread. Units: framebuffer pixels.
#pragma once

#include <vector>

#include "console/framebuffer.h"
#include "console/window/screen_geometry.h"

namespace spectro {

// The part of `region` where `now` differs from `shown`, as a rectangle;
// empty (width 0) when nothing differs. A redraw that painted the same pixels
// again needs no present, and a readout whose last digit changed needs only
// that digit sent.
PixelRect ChangedPart(const Framebuffer& now, const Framebuffer& shown, const PixelRect& region);

// What a present sends: the whole screen when `whole`, else the changed parts
// of the dirty tiles (none left when nothing changed). Clears the tiles.
std::vector<PixelRect> RegionsToPresent(bool whole, DirtyTiles& tiles, const Framebuffer& now,
                                        const Framebuffer& shown);

// Copies `region` of `from` into `to`.
void CopyRegion(const Framebuffer& from, Framebuffer& to, const PixelRect& region);

}  // namespace spectro
