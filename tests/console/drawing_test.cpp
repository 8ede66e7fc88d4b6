#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "console/console.h"
#include "console/font.h"
#include "console/framebuffer.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFramebuffer(); }
};

int CountColour(Colour colour) {
  return static_cast<int>(
      std::count(framebuffer.begin(), framebuffer.end(), static_cast<std::uint8_t>(colour)));
}

// The pattern is anchored to the screen, not to the box: a box starting at an
// odd place shows the same checker phase as the whole-screen background.
TEST_F(DrawingTest, PatternPhaseFollowsScreenCoordinates) {
  FillBox(13, 7, 30, 20, backgroundPattern, LIGHT_GREY);
  for (int y = 7; y <= 20; ++y) {
    for (int x = 13; x <= 30; ++x) {
      const bool set = ((x + y) % 2) == 0;  // AA on even rows, 55 on odd ones
      ASSERT_EQ(PixelAt(x, y), set ? LIGHT_GREY : BLACK) << x << "," << y;
    }
  }
  EXPECT_EQ(PixelAt(12, 8), BLACK);
  EXPECT_EQ(PixelAt(31, 8), BLACK);
  EXPECT_EQ(CountColour(LIGHT_GREY), 18 * 14 / 2);
}

TEST_F(DrawingTest, PatternZeroBitsPaintBlack) {
  FillBox(0, 0, 15, 0, SOLID_FILL, YELLOW);
  const FillPattern stripes = {0xF0, 0, 0, 0, 0, 0, 0, 0};
  FillBox(0, 0, 15, 1, stripes, RED);
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(PixelAt(x, 0), (x % 8) < 4 ? RED : BLACK) << x;
    EXPECT_EQ(PixelAt(x, 1), BLACK) << x;
  }
}

TEST_F(DrawingTest, BoxIncludesBothCornersAndNothingElse) {
  FillBox(100, 50, 102, 51, SOLID_FILL, GREEN);
  EXPECT_EQ(CountColour(GREEN), 6);
  EXPECT_EQ(PixelAt(100, 50), GREEN);
  EXPECT_EQ(PixelAt(102, 51), GREEN);
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
};

class LineTest : public DrawingTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, IncludesBothEndsAndIsOnePixelWide) {
  const LineCase& c = GetParam();
  DrawLine(c.x1, c.y1, c.x2, c.y2, WHITE);
  EXPECT_EQ(PixelAt(c.x1, c.y1), WHITE);
  EXPECT_EQ(PixelAt(c.x2, c.y2), WHITE);
  const int length = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
  EXPECT_EQ(CountColour(WHITE), length);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, LineTest,
    ::testing::Values(LineCase{"Point", 5, 5, 5, 5}, LineCase{"Vertical", 66, 280, 66, 25},
                      LineCase{"VerticalDown", 66, 25, 66, 280},
                      LineCase{"Horizontal", 10, 3, 40, 3}, LineCase{"Backwards", 40, 3, 10, 3},
                      LineCase{"Diagonal", 0, 0, 20, 20}, LineCase{"Steep", 3, 1, 7, 30},
                      LineCase{"Shallow", 300, 100, 250, 90}),
    CaseName());

TEST_F(DrawingTest, TextCentredAndLeftAligned) {
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  DrawText(100, 50, "AB", YELLOW);  // 2 characters: starts at 100 - 8, rows 46..53
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Centre);
  DrawText(200, 50, "A", CYAN);  // starts at 200

  const Glyph& a = font8x8['A'];
  const Glyph& b = font8x8['B'];
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const auto bit = static_cast<std::uint8_t>(0x80 >> col);
      const std::size_t r = static_cast<std::size_t>(row);
      ASSERT_EQ(PixelAt(92 + col, 46 + row), (a[r] & bit) ? YELLOW : BLACK);
      ASSERT_EQ(PixelAt(100 + col, 46 + row), (b[r] & bit) ? YELLOW : BLACK);
      ASSERT_EQ(PixelAt(200 + col, 46 + row), (a[r] & bit) ? CYAN : BLACK);
    }
  }
}

TEST_F(DrawingTest, TextPaintsOnlyTheSetPixelsOfItsGlyphs) {
  FillBox(0, 0, 50, 20, SOLID_FILL, BLUE);
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Centre);
  DrawText(4, 10, " _", WHITE);  // a space paints nothing; "_" only its bottom row
  int white = 0;
  for (int x = 4; x < 20; ++x) {
    for (int y = 6; y <= 13; ++y)
      white += PixelAt(x, y) == WHITE;
  }
  int glyphBits = 0;
  for (std::uint8_t row : font8x8['_'])
    glyphBits += __builtin_popcount(row);
  EXPECT_EQ(white, glyphBits);
  EXPECT_EQ(PixelAt(4, 6), BLUE);
}

TEST_F(DrawingTest, FullBlockCoversItsCell) {
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Centre);
  DrawText(10, 10, std::string(1, static_cast<char>(FULL_BLOCK)), GREEN);
  EXPECT_EQ(CountColour(GREEN), 64);
}

// Nothing drawn off the screen may land anywhere: a wild call leaves every
// pixel inside the screen as the clipped drawing defines it.
TEST_F(DrawingTest, EverythingIsClippedToTheScreen) {
  FillBox(-50, -50, 10000, 10000, SOLID_FILL, RED);
  EXPECT_EQ(CountColour(RED), SCREEN_WIDTH * SCREEN_HEIGHT);
  ResetFramebuffer();
  FillBox(630, 345, 700, 400, SOLID_FILL, RED);
  EXPECT_EQ(CountColour(RED), 10 * 5);
  DrawLine(-100, 10, 700, 10, GREEN);
  EXPECT_EQ(CountColour(GREEN), SCREEN_WIDTH);
  DrawLine(639, -5, 639, 400, YELLOW);
  EXPECT_EQ(CountColour(YELLOW), SCREEN_HEIGHT);
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Centre);
  DrawText(636, 348, std::string(3, static_cast<char>(FULL_BLOCK)), CYAN);
  EXPECT_EQ(CountColour(CYAN), 4 * 6);  // 4 columns, rows 344..349
  DrawText(-10000, -10000, "far away", WHITE);
  EXPECT_EQ(CountColour(WHITE), 0);
}

// The binding shows only what changed: each call marks the tiles it touched.
TEST_F(DrawingTest, DrawingMarksTheTilesItTouches) {
  dirtyTiles.reset();
  DrawLine(66, 280, 66, 270, YELLOW);         // one column, rows 270..280: tile row 19 and 20
  FillBox(700, 0, 800, 10, SOLID_FILL, RED);  // off the screen
  FillBox(20, 20, 10, 30, SOLID_FILL, RED);   // empty
  DirtyTiles expected;
  expected.set(19 * TILE_COLUMNS + 4);
  expected.set(20 * TILE_COLUMNS + 4);
  EXPECT_EQ(dirtyTiles, expected);

  dirtyTiles.reset();
  SetTextAlign(HorizontalAlign::Left, VerticalAlign::Centre);
  DrawText(30, 10, "ab", WHITE);  // columns 30..45, rows 6..13
  expected.reset();
  expected.set(0 * TILE_COLUMNS + 1);
  expected.set(0 * TILE_COLUMNS + 2);
  EXPECT_EQ(dirtyTiles, expected);
}

}  // namespace
}  // namespace spectro::test
