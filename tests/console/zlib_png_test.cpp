// The PNG encoder of the Windows build (console/png_encode_zlib.cpp, zlib
// without libpng) built here on Linux and read back by libpng: the pictures
// decode to the pixels and colours they were made of, as those of the libpng
// encoder do.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/framebuffer.h"
#include "console/png_encode.h"
#include "support/file_bytes.h"
#include "support/png_image.h"
#include "support/scratch_directory.h"

namespace spectro::test {
namespace {

struct Picture {
  const char* name;
  int width;
  int height;
  std::vector<std::uint32_t> palette;
  std::function<std::uint8_t(int x, int y)> index;
};

std::vector<std::uint32_t> Ega() { return {EGA_PALETTE.begin(), EGA_PALETTE.end()}; }

// 256 colours, each different in every component.
std::vector<std::uint32_t> AllColours() {
  constexpr std::uint32_t kColours = 256;
  constexpr unsigned kRed = 16;
  constexpr unsigned kGreen = 8;
  constexpr std::uint32_t kBlueStep = 7;
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < kColours; ++i)
    palette.push_back(i << kRed | (kColours - 1 - i) << kGreen | (i * kBlueStep % kColours));
  return palette;
}

class ZlibPngTest : public ::testing::TestWithParam<Picture> {};

TEST_P(ZlibPngTest, LibpngReadsThePixelsBack) {
  const Picture& picture = GetParam();
  std::vector<std::uint8_t> pixels;
  RgbImage expected{picture.width, picture.height, {}};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      pixels.push_back(picture.index(x, y));
      expected.pixels.push_back(picture.palette[pixels.back()]);
    }
  }
  std::string bytes;
  ASSERT_TRUE(EncodeIndexedPng(picture.width, picture.height, pixels, picture.palette, bytes));
  const ScratchDirectory scratch("zlib-png");
  WriteBytes(scratch / "picture.png", bytes);
  const std::optional<RgbImage> read = ReadPng(scratch.File("picture.png"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, picture.width);
  EXPECT_EQ(read->height, picture.height);
  EXPECT_EQ(CountDifferentPixels(*read, expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ZlibPngTest,
    ::testing::Values(
        Picture{"BlankScreen", SCREEN_WIDTH, SCREEN_HEIGHT, Ega(), [](int, int) { return 0; }},
        Picture{"EgaStripes", SCREEN_WIDTH, SCREEN_HEIGHT, Ega(),
                [](int x, int y) { return static_cast<std::uint8_t>((x / 3 + y) % 16); }},
        Picture{"EveryIndex", 256, 3, AllColours(),
                [](int x, int y) { return static_cast<std::uint8_t>(x ^ y); }},
        Picture{"OnePixel", 1, 1, {0x123456}, [](int, int) { return 0; }},
        Picture{"TallNarrow", 1, 1000, Ega(),
                [](int, int y) { return static_cast<std::uint8_t>(y % 16); }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ZlibPngRefusals, SizesThatDoNotFitAreRefused) {
  std::string bytes;
  const std::vector<std::uint32_t> palette = Ega();
  const std::vector<std::uint8_t> four(4, 0);
  EXPECT_FALSE(EncodeIndexedPng(0, 4, four, palette, bytes));
  EXPECT_FALSE(EncodeIndexedPng(4, -1, four, palette, bytes));
  EXPECT_FALSE(EncodeIndexedPng(3, 1, four, palette, bytes));  // too many pixels
  EXPECT_FALSE(EncodeIndexedPng(2, 2, four, {}, bytes));       // no palette
  const std::vector<std::uint32_t> tooMany(257, 0);
  EXPECT_FALSE(EncodeIndexedPng(2, 2, four, tooMany, bytes));
  EXPECT_TRUE(EncodeIndexedPng(2, 2, four, palette, bytes));
}

}  // namespace
}  // namespace spectro::test
