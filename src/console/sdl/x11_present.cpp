#include "console/sdl/x11_present.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "console/framebuffer.h"
#include "console/sdl/sdl_internal.h"

namespace spectro::sdl {
namespace {

constexpr int kBitsPerPixel = 32;
constexpr int kColourDepth = 24;
constexpr int kChannelBits = 8;
constexpr int kShmMode = 0600;

struct X11Output {
  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  WindowColours colours{};
  bool shmUsable = false;  // the server has MIT-SHM and shares our byte order
  // The canvas: an image of the window's last size.
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool shared = false;  // the image lives in shared memory
  PixelSize size;
};
X11Output output;

bool attachFailed = false;
int NoteAttachFailure(Display* /*display*/, XErrorEvent* /*error*/) {
  attachFailed = true;
  return 0;
}

// A channel of 0 to 255 placed into a visual's mask.
std::uint32_t Channel(std::uint32_t value, unsigned long mask) {
  const auto bits = static_cast<int>(std::popcount(mask));
  const auto shift = static_cast<int>(std::countr_zero(mask));
  if (bits == 0) return 0;
  const std::uint32_t scaled =
      bits >= kChannelBits ? value << (bits - kChannelBits) : value >> (kChannelBits - bits);
  return (scaled << shift) & static_cast<std::uint32_t>(mask);
}

WindowColours ColoursOf(const Visual* visual) {
  WindowColours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint32_t rgb = EGA_PALETTE[i];
    colours[i] = Channel((rgb >> 16) & 0xFF, visual->red_mask) |
                 Channel((rgb >> 8) & 0xFF, visual->green_mask) |
                 Channel(rgb & 0xFF, visual->blue_mask);
  }
  return colours;
}

bool NativeByteOrder(Display* display) {
  const int native = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  return ImageByteOrder(display) == native;
}

// Lets go of the canvas. The server may still be reading a shared image, so
// it is asked to finish first; after a display loss nothing is asked.
void FreeImage() {
  if (output.image == nullptr) return;
  if (output.shared) {
    if (!DisplayLost()) {
      XShmDetach(output.display, &output.segment);
      XSync(output.display, False);
    }
    shmdt(output.segment.shmaddr);
    output.image->data = nullptr;  // not XDestroyImage's to free
  }
  XDestroyImage(output.image);
  output.image = nullptr;
  output.shared = false;
  output.segment = {};
  output.size = {};
}

// A shared image of `size`, or null when the server does not take it (a
// remote server, a server without the memory the segment needs).
XImage* SharedImage(PixelSize size) {
  XImage* image = XShmCreateImage(
      output.display, output.visual, static_cast<unsigned>(output.depth), ZPixmap, nullptr,
      &output.segment, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
  if (image == nullptr) return nullptr;
  const auto bytes =
      static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
  output.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | kShmMode);
  if (output.segment.shmid < 0) {
    XDestroyImage(image);
    return nullptr;
  }
  output.segment.shmaddr = static_cast<char*>(shmat(output.segment.shmid, nullptr, 0));
  output.segment.readOnly = False;
  bool attached = false;
  if (output.segment.shmaddr != reinterpret_cast<char*>(-1)) {
    attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(NoteAttachFailure);
    XShmAttach(output.display, &output.segment);
    XSync(output.display, False);
    XSetErrorHandler(previous);
    attached = !attachFailed;
    if (!attached) shmdt(output.segment.shmaddr);
  }
  // Removed now, the segment goes once both sides have let go of it.
  shmctl(output.segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    XDestroyImage(image);
    output.segment = {};
    return nullptr;
  }
  image->data = output.segment.shmaddr;
  return image;
}

// An image of `size` in our own memory, sent in the requests.
XImage* PlainImage(PixelSize size) {
  XImage* image = XCreateImage(output.display, output.visual, static_cast<unsigned>(output.depth),
                               ZPixmap, 0, nullptr, static_cast<unsigned>(size.width),
                               static_cast<unsigned>(size.height), kBitsPerPixel, 0);
  if (image == nullptr) return nullptr;
  // Our pixels are native 32-bit values; Xlib converts for a server of the
  // other byte order.
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  const auto bytes =
      static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
  image->data = static_cast<char*>(std::malloc(bytes));  // XDestroyImage frees it
  if (image->data == nullptr) {
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

}  // namespace

bool StartX11Present(SDL_Window* window) {
  StopX11Present();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return false;
  const Visual* visual = attributes.visual;
  // SDL may give the window a DirectColor visual (for its gamma ramps), whose
  // pixels are laid out as TrueColor's.
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      (attributes.depth != kColourDepth && attributes.depth != kBitsPerPixel)) {
    return false;
  }
  output.display = display;
  output.window = info.info.x11.window;
  output.visual = attributes.visual;
  output.depth = attributes.depth;
  output.gc = XCreateGC(display, output.window, 0, nullptr);
  if (output.gc == nullptr) {
    output = {};
    return false;
  }
  output.colours = ColoursOf(visual);
  output.shmUsable = XShmQueryExtension(display) == True && NativeByteOrder(display);
  return true;
}

void StopX11Present() {
  if (output.display == nullptr) return;
  FreeImage();
  if (!DisplayLost()) XFreeGC(output.display, output.gc);
  output = {};
}

bool X11PresentActive() { return output.display != nullptr; }

X11Canvas X11CanvasOfSize(PixelSize size) {
  X11Canvas canvas;
  if (output.display == nullptr || size.width <= 0 || size.height <= 0) return canvas;
  if (output.image == nullptr || size != output.size) {
    FreeImage();
    if (output.shmUsable) {
      output.image = SharedImage(size);
      output.shared = output.image != nullptr;
    }
    if (output.image == nullptr) output.image = PlainImage(size);
    if (output.image == nullptr || output.image->bits_per_pixel != kBitsPerPixel) {
      FreeImage();
      return canvas;
    }
    output.size = size;
    canvas.fresh = true;
  }
  canvas.pixels = reinterpret_cast<std::uint32_t*>(output.image->data);
  canvas.pitch = static_cast<std::size_t>(output.image->bytes_per_line) / sizeof(std::uint32_t);
  canvas.colours = output.colours;
  return canvas;
}

void SendX11Rects(std::span<const PixelRect> rects) {
  if (output.image == nullptr || DisplayLost()) return;
  for (const PixelRect& r : rects) {
    const auto width = static_cast<unsigned>(r.width);
    const auto height = static_cast<unsigned>(r.height);
    if (output.shared) {
      XShmPutImage(output.display, output.window, output.gc, output.image, r.x, r.y, r.x, r.y,
                   width, height, False);
    } else {
      XPutImage(output.display, output.window, output.gc, output.image, r.x, r.y, r.x, r.y, width,
                height);
    }
  }
  XFlush(output.display);
}

}  // namespace spectro::sdl
