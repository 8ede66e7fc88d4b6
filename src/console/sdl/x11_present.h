// The window's picture sent to the X server straight through Xlib, without a
// round trip: SDL's window surface waits for the server's answer (XSync) after
// every update, which costs the main thread a sleep and a wake-up at every
// present. Here a present is the image requests of the changed rectangles and
// a flush; the picture is an image in memory shared with the server (MIT-SHM)
// when the server is local and takes it, else it travels in the requests
// (XPutImage). Every rectangle changed is sent after its pixels changed, so
// the window always ends up with the latest picture.
//
// Thread: the main thread. Lifecycle: StartX11Present once the window exists;
// StopX11Present before it goes (after a display loss it only frees what is
// its own, without a word to the server).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "console/window/picture_scaler.h"
#include "console/window/screen_geometry.h"

namespace spectro::sdl {

// True when the window is an X11 window with a visual this path can fill
// (TrueColor or DirectColor, 24 bits of colour in 32-bit pixels); otherwise
// the binding uses SDL's window surface.
bool StartX11Present(SDL_Window* window);
void StopX11Present();
bool X11PresentActive();

// What the binding scales the picture into: 32-bit pixels of the window's
// size, rows `pitch` pixels apart, in the colours of the window's visual.
struct X11Canvas {
  std::uint32_t* pixels = nullptr;
  std::size_t pitch = 0;
  WindowColours colours{};
  bool fresh = false;  // just made for a new size: it holds nothing yet
};
// The canvas for a window of `size`, made anew when the size changed; pixels
// null when none can be made.
X11Canvas X11CanvasOfSize(PixelSize size);
// Sends these window rectangles of the canvas to the window and flushes the
// requests; never waits for the server.
void SendX11Rects(std::span<const PixelRect> rects);

}  // namespace spectro::sdl
