// Reads PNG pictures for comparing screens in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/framebuffer.h"

namespace spectro::test {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

std::optional<RgbImage> ReadPng(const std::string& path);

// The framebuffer as it looks through the EGA palette.
RgbImage FramebufferImage(const Framebuffer& pixels);

// Number of pixels that differ (all of them if the sizes differ).
long CountDifferentPixels(const RgbImage& a, const RgbImage& b);

}  // namespace spectro::test
