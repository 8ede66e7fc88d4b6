#include "console/window/screen_geometry.h"

#include <algorithm>

namespace spectro {
namespace {

// The shape of the picture: 4 wide to 3 high.
constexpr int kShapeWidth = 4;
constexpr int kShapeHeight = 3;

}  // namespace

PixelSize InitialWindowSize(PixelSize usable) {
  if (usable.width <= 0 || usable.height <= 0) return DEFAULT_WINDOW_SIZE;
  if (usable.width >= DEFAULT_WINDOW_SIZE.width && usable.height >= DEFAULT_WINDOW_SIZE.height) {
    return DEFAULT_WINDOW_SIZE;
  }
  // Whole 4:3 units, so that the shape is exact.
  const int units = std::max(std::min(usable.width / kShapeWidth, usable.height / kShapeHeight), 1);
  return {units * kShapeWidth, units * kShapeHeight};
}

PixelRect PictureRect(PixelSize output) {
  PixelRect picture;
  if (output.width * kShapeHeight >= output.height * kShapeWidth) {
    // Wider than 4:3: full height, bars left and right. Rounded to the nearest pixel.
    picture.height = output.height;
    picture.width = (output.height * kShapeWidth + kShapeHeight / 2) / kShapeHeight;
  } else {
    picture.width = output.width;
    picture.height = (output.width * kShapeHeight + kShapeWidth / 2) / kShapeWidth;
  }
  picture.x = (output.width - picture.width) / 2;
  picture.y = (output.height - picture.height) / 2;
  return picture;
}

}  // namespace spectro
