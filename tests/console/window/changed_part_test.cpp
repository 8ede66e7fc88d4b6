// The part of a region that changed: what a binding presents of it.
#include "console/window/changed_part.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"

namespace spectro {
namespace {

struct Pixel {
  int x;
  int y;
};

struct ChangeCase {
  const char* name;
  std::vector<Pixel> changed;  // pixels that differ
  PixelRect region;
  PixelRect expected;
};

class ChangedPartTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedPartTest, IsTheSmallestRectangleAroundTheChangesInTheRegion) {
  const ChangeCase& c = GetParam();
  static Framebuffer shown{};
  static Framebuffer now{};
  shown.fill(0);
  now.fill(0);
  for (const Pixel& p : c.changed)
    now[static_cast<std::size_t>(p.y * SCREEN_WIDTH + p.x)] = 7;
  EXPECT_EQ(ChangedPart(now, shown, c.region), c.expected);
  CopyRegion(now, shown, c.region);
  EXPECT_EQ(ChangedPart(now, shown, c.region), PixelRect{}) << "copied: nothing differs there";
}

constexpr PixelRect kTile = {16, 14, 16, 14};

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedPartTest,
    ::testing::Values(ChangeCase{"Nothing", {}, kTile, {}},
                      ChangeCase{"OnePixel", {{20, 20}}, kTile, {20, 20, 1, 1}},
                      ChangeCase{"Corners", {{16, 14}, {31, 27}}, kTile, {16, 14, 16, 14}},
                      ChangeCase{"Diagonal", {{30, 15}, {17, 26}}, kTile, {17, 15, 14, 12}},
                      ChangeCase{"OutsideTheRegion", {{15, 14}, {32, 27}}, kTile, {}},
                      ChangeCase{"WholeScreenCorners",
                                 {{0, 0}, {639, 349}},
                                 {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                                 {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}}),
    CaseName());

}  // namespace
}  // namespace spectro
