// What the SDL binding offers beyond console.h, for its benchmarks.
// Thread: the main thread. Needs an open screen (StartGraphics); without one it
// does nothing.
#pragma once

namespace spectro {

// Shows the framebuffer in the window at once, whether or not it changed and
// however recently it was last shown. The console services present on their
// own; this is for measuring what one full-screen present costs.
void PresentNow();
// Shows what changed since the last present, as the console services do, but
// at once, however recently the last present was.
void PresentDue();

}  // namespace spectro
