// The screen of the SDL binding: the window, starting and closing it, and
// presenting the framebuffer in it.
#include "console/sdl/sdl_console.h"

#include <SDL.h>

#include <errno.h>  // program_invocation_short_name

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/framebuffer.h"
#include "console/sdl/display_wait.h"
#include "console/sdl/sdl_internal.h"
#include "console/sdl/x11_present.h"
#include "console/window/changed_part.h"
#include "console/window/picture_scaler.h"
#include "console/window/screen_geometry.h"

namespace spectro {
namespace {

// What StartGraphics returns.
constexpr int kStarted = 0;
constexpr int kNoDisplay = 1;
constexpr int kNoWindow = 2;
constexpr int kNoSurface = 3;

constexpr int kBytesPerPixel = 4;

// The picture is scaled by us, touching only the pixels of what changed, into
// an image sent to the X server straight (x11_present.h), or elsewhere into the
// window's own surface; so a measurement that changes a few bars a frame costs
// next to nothing to show, also without a graphics card.
struct Screen {
  SDL_Window* window = nullptr;
  SDL_Surface* staging = nullptr;            // 32-bit pixels for windows of another depth
  PixelSize shownSize;                       // the window surface last presented into
  std::vector<std::uint16_t> sourceColumns;  // for that size's picture
  Framebuffer shown{};                       // what the window shows
  sdl::Clock::time_point frame{};            // of the last present; also in lastFrameStart
};
Screen screen;

std::string startFailure;  // SDL's reason for the last failed start, on one line

std::string OneLine(const char* text) {
  std::string line = text;
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

void DestroyScreen() {
  sdl::StopX11Present();
  if (screen.staging != nullptr) SDL_FreeSurface(screen.staging);
  if (screen.window != nullptr) {
    // A display that goes away while the window closes leaves the window to
    // the process, as one lost before does; SDL would wait for it for ever.
    sdl::WithdrawWindow(screen.window);
    if (!sdl::DisplayLost()) SDL_DestroyWindow(screen.window);
  }
  screen = {};
}

int FailStart(int result) {
  startFailure = OneLine(SDL_GetError());
  DestroyScreen();
  SDL_Quit();
  return result;
}

// SDL's drivers that draw nowhere, its fallbacks when there is no display.
bool DrawsNowhere(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Without XDG_RUNTIME_DIR no Wayland compositor can be found, and trying one
// puts a complaint of libwayland's on stderr.
bool WaylandReachable() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return (runtimeDir != nullptr && *runtimeDir != '\0') ||
         std::getenv("WAYLAND_SOCKET") != nullptr || (display != nullptr && *display == '/');
}

// The video drivers for SDL to try, in its own order: those that show a
// window, so that no display means no start.
std::string DisplayDrivers() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view driver = SDL_GetVideoDriver(i);
    if (DrawsNowhere(driver) || (driver == "wayland" && !WaylandReachable())) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  }
  return drivers;
}

// Video on the drivers that show a window; on the one SDL_VIDEODRIVER names
// when set (offscreen, say, for measurements).
bool StartVideo() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return SDL_Init(SDL_INIT_VIDEO) == 0;
  const std::string drivers = DisplayDrivers();
  if (!drivers.empty()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    // When none of them works SDL names the whole list; say it as SDL would
    // have without the list.
    if (SDL_GetError() != drivers + " not available") return false;
  }
  SDL_SetError("No available video device");
  return false;
}

PixelSize UsableDesktopSize() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {};
  return {usable.w, usable.h};
}

WindowColours ColoursOf(const SDL_PixelFormat* format) {
  WindowColours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] =
        SDL_MapRGB(format, static_cast<Uint8>(EGA_PALETTE[i] >> 16),
                   static_cast<Uint8>(EGA_PALETTE[i] >> 8), static_cast<Uint8>(EGA_PALETTE[i]));
  }
  return colours;
}

// The surface to scale into: the window's own when it has 32-bit pixels, else a
// staging surface of the same size that is then blitted over.
SDL_Surface* TargetFor(SDL_Surface* window) {
  if (window->format->BytesPerPixel == kBytesPerPixel) return window;
  if (screen.staging == nullptr || screen.staging->w != window->w ||
      screen.staging->h != window->h) {
    if (screen.staging != nullptr) SDL_FreeSurface(screen.staging);
    screen.staging =
        SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32, SDL_PIXELFORMAT_XRGB8888);
  }
  return screen.staging;
}

// Brings screen.shown up to date with what changed (everything when
// `whole`) and scales those parts into `pixels`, a window of `size` whose rows
// are `pitch` pixels apart (the bars around the picture too when `whole`).
// Gives the window rectangles to send: none when nothing changed.
std::vector<PixelRect> ScaleChanges(bool whole, PixelSize size, const WindowColours& colours,
                                    std::uint32_t* pixels, std::size_t pitch) {
  const PixelRect picture = PictureRect(size);
  if (whole) screen.sourceColumns = SourceColumns(picture);
  const std::vector<PixelRect> regions =
      RegionsToPresent(whole, dirtyTiles, framebuffer, screen.shown);
  std::vector<PixelRect> rects;
  if (regions.empty()) return rects;
  if (whole) {
    for (int y = 0; y < size.height; ++y)
      std::fill_n(pixels + static_cast<std::size_t>(y) * pitch, size.width, colours[BLACK]);
  }
  for (const PixelRect& region : regions) {
    CopyRegion(framebuffer, screen.shown, region);
    ScaleRegion(framebuffer, colours, picture, screen.sourceColumns, region, pixels, pitch);
    rects.push_back(WindowRectOf(region, picture));
  }
  if (whole) rects = {PixelRect{0, 0, size.width, size.height}};
  return rects;
}

std::uint64_t PixelCount(const std::vector<PixelRect>& rects) {
  std::uint64_t pixels = 0;
  for (const PixelRect& rect : rects)
    pixels += static_cast<std::uint64_t>(rect.width) * static_cast<std::uint64_t>(rect.height);
  return pixels;
}

// On X11: into the canvas, sent without waiting for the server.
std::vector<PixelRect> PresentThroughX11(bool whole) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(screen.window, &width, &height);
  const PixelSize size{width, height};
  const sdl::X11Canvas canvas = sdl::X11CanvasOfSize(size);
  if (canvas.pixels == nullptr) return {};
  if (canvas.fresh || size != screen.shownSize) whole = true;  // a new canvas holds nothing yet
  const std::vector<PixelRect> rects =
      ScaleChanges(whole, size, canvas.colours, canvas.pixels, canvas.pitch);
  sdl::SendX11Rects(rects);
  screen.shownSize = size;
  return rects;
}

// Elsewhere: into SDL's window surface, which SDL sends.
std::vector<PixelRect> PresentThroughSurface(bool whole) {
  SDL_Surface* window = SDL_GetWindowSurface(screen.window);
  if (window == nullptr) return {};
  SDL_Surface* target = TargetFor(window);
  if (target == nullptr) return {};
  const PixelSize size{window->w, window->h};
  if (size != screen.shownSize) whole = true;  // a new surface holds nothing yet
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return {};
  const std::vector<PixelRect> rects = ScaleChanges(
      whole, size, ColoursOf(target->format), static_cast<std::uint32_t*>(target->pixels),
      static_cast<std::size_t>(target->pitch / kBytesPerPixel));
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  std::vector<SDL_Rect> changed;
  for (const PixelRect& rect : rects)
    changed.push_back({rect.x, rect.y, rect.width, rect.height});
  if (target != window) {
    for (SDL_Rect rect : changed)
      SDL_BlitSurface(target, &rect, window, &rect);
  }
  if (!changed.empty()) {
    SDL_UpdateWindowSurfaceRects(screen.window, changed.data(), static_cast<int>(changed.size()));
  }
  screen.shownSize = size;
  return rects;
}

void Present(bool whole) {
  if (sdl::DisplayLost()) return;
  screen.frame = FrameOfPresent(screen.frame, sdl::Clock::now());
  sdl::lastFrameStart = screen.frame;
  const std::vector<PixelRect> rects =
      sdl::X11PresentActive() ? PresentThroughX11(whole) : PresentThroughSurface(whole);
  if (!rects.empty()) sdl::TracePresent(sdl::KeysRead(), PixelCount(rects));
}

bool Changed() { return dirtyTiles.any(); }

}  // namespace

int StartGraphics() {
  if (screen.window != nullptr) return kStarted;
  startFailure.clear();
  // The binding catches the quit signals itself, in SetQuitHandler.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window surface straight from the display server: a renderer behind it
  // would load a whole software GL stack when there is no graphics card.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  sdl::CatchDisplayLoss();
  if (!StartVideo()) return FailStart(kNoDisplay);

  const PixelSize size = InitialWindowSize(UsableDesktopSize());
  screen.window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (screen.window == nullptr) return FailStart(kNoWindow);
  if (!sdl::StartX11Present(screen.window) && SDL_GetWindowSurface(screen.window) == nullptr) {
    return FailStart(kNoSurface);
  }

  sdl::StartInput();
  sdl::OpenPresentTrace();
  sdl::OpenTone();
  Present(true);
  sdl::AnswerQuitRequest();  // one that came while SDL started
  return kStarted;
}

void CloseGraphics() {
  if (screen.window == nullptr) return;
  sdl::CloseTone();
  sdl::ClosePresentTrace();
  if (sdl::DisplayLost()) {
    // Nothing may be said to a display that is gone: the window and SDL's
    // video go with the process.
    sdl::StopX11Present();
    sdl::StopDisplayWait();
    screen = {};
    return;
  }
  sdl::StopInput();
  DestroyScreen();
  if (!sdl::DisplayLost()) SDL_Quit();
}

std::string GraphicsErrorText(int result) {
  if (result == kStarted) return {};
  return "cannot start the graphics: " + (startFailure.empty() ? "unknown reason" : startFailure);
}

void PresentNow() {
  if (screen.window != nullptr) Present(true);
}

void PresentDue() {
  if (screen.window != nullptr && Changed()) Present(false);
}

namespace sdl {

std::atomic<Clock::time_point> lastFrameStart{};

SDL_Window* Window() { return screen.window; }

void PresentIfDue(Clock::time_point now) {
  if (screen.window == nullptr || !Changed()) return;
  if (now >= screen.frame + FRAME_INTERVAL) Present(false);
}

void ShiftFrames(Clock::duration later) {
  screen.frame += later;
  lastFrameStart = screen.frame;
}

Clock::time_point NextPresentDue() {
  if (screen.window == nullptr || !Changed()) return Clock::time_point::max();
  return screen.frame + FRAME_INTERVAL;
}

void ToggleFullScreen() {
  const bool fullScreen = (SDL_GetWindowFlags(screen.window) & SDL_WINDOW_FULLSCREEN) != 0;
  const Uint32 mode = fullScreen ? 0U : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_SetWindowFullscreen(screen.window, mode);  // the resize that follows presents
}

}  // namespace sdl
}  // namespace spectro
