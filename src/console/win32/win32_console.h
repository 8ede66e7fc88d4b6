// What the Win32 binding offers beyond console.h, for its benchmarks (as the
// SDL binding's sdl_console.h). Thread: the main thread. Needs an open screen
// (StartGraphics); without one it does nothing.
#pragma once

namespace spectro {

// Shows the framebuffer in the window at once, whether or not it changed.
void PresentNow();
// Shows what changed since the last present, as the console services do, but
// at once, however recently the last present was.
void PresentDue();

}  // namespace spectro
