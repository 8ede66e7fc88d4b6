#include "console/window/picture_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"

namespace spectro {
namespace {

// Colour c shows as 100 + c, so that a window pixel names its source colour.
WindowColours TestColours() {
  WindowColours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = 100 + static_cast<std::uint32_t>(i);
  return colours;
}

// A framebuffer whose colour changes with every column and row.
Framebuffer Pattern() {
  Framebuffer pixels{};
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] =
          static_cast<std::uint8_t>((x * 3 + y * 5) % 16);
    }
  }
  return pixels;
}

struct ScaleCase {
  const char* name;
  PixelSize window;
};

class ScaleRegionTest : public ::testing::TestWithParam<ScaleCase> {};

// Scaling the whole screen gives every window pixel of the picture the colour
// of its nearest framebuffer pixel, and leaves the bars alone.
TEST_P(ScaleRegionTest, WholeScreenIsNearestNeighbour) {
  const PixelSize size = GetParam().window;
  const PixelRect picture = PictureRect(size);
  const Framebuffer source = Pattern();
  std::vector<std::uint32_t> window(static_cast<std::size_t>(size.width * size.height), 0);
  ScaleRegion(source, TestColours(), picture, SourceColumns(picture),
              {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, window.data(),
              static_cast<std::size_t>(size.width));
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const std::uint32_t got = window[static_cast<std::size_t>(y * size.width + x)];
      const bool inPicture = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                             y < picture.y + picture.height;
      if (!inPicture) {
        ASSERT_EQ(got, 0u) << x << "," << y;
        continue;
      }
      const int sx = (x - picture.x) * SCREEN_WIDTH / picture.width;
      const int sy = (y - picture.y) * SCREEN_HEIGHT / picture.height;
      ASSERT_EQ(got, 100u + source[static_cast<std::size_t>(sy * SCREEN_WIDTH + sx)])
          << x << "," << y;
    }
  }
}

// A region writes exactly the window pixels whose source lies in it.
TEST_P(ScaleRegionTest, RegionTouchesOnlyItsOwnPixels) {
  const PixelSize size = GetParam().window;
  const PixelRect picture = PictureRect(size);
  const PixelRect region{48, 28, 32, 42};
  std::vector<std::uint32_t> window(static_cast<std::size_t>(size.width * size.height), 0);
  ScaleRegion(Pattern(), TestColours(), picture, SourceColumns(picture), region, window.data(),
              static_cast<std::size_t>(size.width));
  const PixelRect target = WindowRectOf(region, picture);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const bool written = window[static_cast<std::size_t>(y * size.width + x)] != 0;
      bool inRegion = false;
      if (x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
          y < picture.y + picture.height) {
        const int sx = (x - picture.x) * SCREEN_WIDTH / picture.width;
        const int sy = (y - picture.y) * SCREEN_HEIGHT / picture.height;
        inRegion = sx >= region.x && sx < region.x + region.width && sy >= region.y &&
                   sy < region.y + region.height;
      }
      ASSERT_EQ(written, inRegion) << x << "," << y;
      const bool inTarget = x >= target.x && x < target.x + target.width && y >= target.y &&
                            y < target.y + target.height;
      ASSERT_EQ(inTarget, inRegion) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, ScaleRegionTest,
                         ::testing::Values(ScaleCase{"Default", {1280, 960}},
                                           ScaleCase{"Native", {640, 480}},
                                           ScaleCase{"WideOdd", {1001, 617}},
                                           ScaleCase{"Smaller", {400, 300}},
                                           ScaleCase{"Tall", {500, 900}}),
                         CaseName());

TEST(DirtyRegions, CoverExactlyTheDirtyTiles) {
  DirtyTiles tiles;
  const auto set = [&tiles](int column, int row) {
    tiles.set(static_cast<std::size_t>(row * TILE_COLUMNS + column));
  };
  for (int row = 3; row <= 6; ++row)
    set(4, row);  // a bar's column of tiles
  set(10, 0);
  set(11, 0);
  set(39, 24);
  for (int column = 20; column < 23; ++column)
    set(column, 8);
  set(20, 9);

  const std::vector<PixelRect> regions = DirtyRegions(tiles);
  DirtyTiles covered;
  for (const PixelRect& r : regions) {
    ASSERT_EQ(r.x % TILE_WIDTH, 0);
    ASSERT_EQ(r.y % TILE_HEIGHT, 0);
    for (int row = r.y / TILE_HEIGHT; row < (r.y + r.height) / TILE_HEIGHT; ++row) {
      for (int column = r.x / TILE_WIDTH; column < (r.x + r.width) / TILE_WIDTH; ++column) {
        const auto bit = static_cast<std::size_t>(row * TILE_COLUMNS + column);
        ASSERT_FALSE(covered.test(bit)) << "covered twice";
        covered.set(bit);
      }
    }
  }
  EXPECT_EQ(covered, tiles);
  EXPECT_EQ(regions.size(), 5u) << "the column of tiles is one region";
  EXPECT_TRUE(DirtyRegions(DirtyTiles{}).empty());
}

}  // namespace
}  // namespace spectro
