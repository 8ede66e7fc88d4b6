// Where the 640 x 350 picture goes in the window: it is shown in the 4:3 shape
// of the monitors it was made for, whatever the shape of the window. Pure, any
// thread. Units: pixels of the window's output.
#pragma once

namespace spectro {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

inline constexpr PixelSize DEFAULT_WINDOW_SIZE = {1280, 960};

// The size to open the window with: the default when it fits into `usable` (the
// desktop less its panels), else the largest 4:3 size that does. An empty
// `usable` means unknown and gives the default.
PixelSize InitialWindowSize(PixelSize usable);

// The largest 4:3 rectangle centred in `output`; the rest of it is black bars.
PixelRect PictureRect(PixelSize output);

}  // namespace spectro
