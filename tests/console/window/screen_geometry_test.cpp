#include "console/window/screen_geometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_name.h"

namespace spectro {

void PrintTo(const PixelRect& rect, std::ostream* out) {
  *out << rect.width << 'x' << rect.height << '+' << rect.x << '+' << rect.y;
}
void PrintTo(const PixelSize& size, std::ostream* out) { *out << size.width << 'x' << size.height; }

namespace {

struct PictureCase {
  const char* name;
  PixelSize output;
  PixelRect picture;
};

class PictureRectTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureRectTest, IsTheLargestCentredFourToThree) {
  EXPECT_EQ(PictureRect(GetParam().output), GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, PictureRectTest,
    ::testing::Values(PictureCase{"ExactlyFourToThree", {1280, 960}, {0, 0, 1280, 960}},
                      PictureCase{"WideBarsLeftAndRight", {1920, 1080}, {240, 0, 1440, 1080}},
                      PictureCase{"TallBarsAboveAndBelow", {640, 960}, {0, 240, 640, 480}},
                      PictureCase{"Square", {1000, 1000}, {0, 125, 1000, 750}},
                      PictureCase{"WidthRoundedToNearest", {700, 350}, {116, 0, 467, 350}},
                      PictureCase{"HeightRoundedToNearest", {642, 1000}, {0, 259, 642, 482}},
                      PictureCase{"Nothing", {0, 0}, {0, 0, 0, 0}}),
    CaseName());

struct WindowCase {
  const char* name;
  PixelSize usable;
  PixelSize window;
};

class InitialWindowSizeTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(InitialWindowSizeTest, IsTheDefaultOrTheLargestFourToThreeThatFits) {
  EXPECT_EQ(InitialWindowSize(GetParam().usable), GetParam().window);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, InitialWindowSizeTest,
    ::testing::Values(WindowCase{"LargeDesktop", {1920, 1040}, {1280, 960}},
                      WindowCase{"DefaultJustFits", {1280, 960}, {1280, 960}},
                      WindowCase{"TooLowForTheDefault", {1366, 728}, {968, 726}},
                      WindowCase{"TooNarrowForTheDefault", {800, 2000}, {800, 600}},
                      WindowCase{"UnknownDesktop", {0, 0}, {1280, 960}}),
    CaseName());

}  // namespace
}  // namespace spectro
