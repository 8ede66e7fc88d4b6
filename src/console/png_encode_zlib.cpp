// EncodeIndexedPng for builds without libpng (MinGW): the PNG chunks written
// here, the image data compressed with zlib. The same pictures as libpng's:
// 8-bit palette, no interlace, every row with filter type None.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/png_encode.h"

namespace spectro {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypePalette = 3;
constexpr std::uint8_t kCompressionDeflate = 0;
constexpr std::uint8_t kFilterMethodAdaptive = 0;
constexpr std::uint8_t kInterlaceNone = 0;
constexpr std::uint8_t kRowFilterNone = 0;
constexpr unsigned kByteBits = 8;
constexpr unsigned kByteMask = 0xFF;
constexpr unsigned kRedShift = 16;
constexpr unsigned kGreenShift = 8;
constexpr std::size_t kMostColours = 256;
// PNG's sizes are 31-bit numbers.
constexpr std::uint32_t kLargestSize = 0x7FFFFFFF;

// PNG numbers are big-endian.
void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (unsigned shift = 3 * kByteBits;; shift -= kByteBits) {
    out.push_back(static_cast<char>(value >> shift & kByteMask));
    if (shift == 0) break;
  }
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type);
  out.append(data);
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), checked, static_cast<uInt>(out.size() - typeAt));
  AppendBigEndian(out, static_cast<std::uint32_t>(crc));
}

bool Compress(const std::string& raw, std::string& compressed) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  compressed.resize(size);
  const int result = compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                               reinterpret_cast<const Bytef*>(raw.data()),
                               static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION);
  if (result != Z_OK) return false;
  compressed.resize(size);
  return true;
}

}  // namespace

bool EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> pixels,
                      std::span<const std::uint32_t> palette, std::string& bytes) {
  if (palette.empty() || palette.size() > kMostColours || width <= 0 || height <= 0) return false;
  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(height);
  if (columns > kLargestSize || rows > kLargestSize || pixels.size() != columns * rows) {
    return false;
  }

  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  for (const std::uint8_t field : {kBitDepth, kColourTypePalette, kCompressionDeflate,
                                   kFilterMethodAdaptive, kInterlaceNone}) {
    header.push_back(static_cast<char>(field));
  }

  std::string colours;
  for (const std::uint32_t rgb : palette) {
    for (const unsigned shift : {kRedShift, kGreenShift, 0U}) {
      colours.push_back(static_cast<char>(rgb >> shift & kByteMask));
    }
  }

  std::string raw;
  raw.reserve(rows * (columns + 1));
  for (std::size_t y = 0; y < rows; ++y) {
    raw.push_back(static_cast<char>(kRowFilterNone));
    raw.append(reinterpret_cast<const char*>(&pixels[y * columns]), columns);
  }
  std::string compressed;
  if (!Compress(raw, compressed) || compressed.size() > kLargestSize) return false;

  bytes.clear();
  bytes.append(kSignature);
  AppendChunk(bytes, "IHDR", header);
  AppendChunk(bytes, "PLTE", colours);
  AppendChunk(bytes, "IDAT", compressed);
  AppendChunk(bytes, "IEND", {});
  return true;
}

}  // namespace spectro
