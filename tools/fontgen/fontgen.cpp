// Build-time tool: rasterises the 256 glyphs of code page 437 from an outline
// of the PC's 8 x 8 ROM font and writes them as a C++ table, so that the program
// needs no font file at run time. The code page's mapping comes from iconv; the
// codes 0x01..0x1F and 0x7F, which iconv maps to control characters, take the
// symbols the PC shows for them.
//
// Usage: fontgen FONT.ttf OUTPUT.cpp
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr int kCell = 8;

// The symbols of the PC character set in the control-code positions.
constexpr std::array<char32_t, 32> kControlSymbols = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kDeleteSymbol = 0x2302;

bool CodePageToUnicode(std::array<char32_t, 256>& table) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (int code = 0; code < 256; ++code) {
    char in = static_cast<char>(code);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      iconv_close(cd);
      return false;
    }
    // UTF-32LE: least significant byte first.
    const std::uint32_t value = std::uint32_t{out[0]} | std::uint32_t{out[1]} << 8 |
                                std::uint32_t{out[2]} << 16 | std::uint32_t{out[3]} << 24;
    table[static_cast<std::size_t>(code)] = static_cast<char32_t>(value);
  }
  iconv_close(cd);
  for (std::size_t code = 0; code < kControlSymbols.size(); ++code) {
    table[code] = kControlSymbols[code];
  }
  table[0x7F] = kDeleteSymbol;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fontgen FONT.ttf OUTPUT.cpp\n";
    return 2;
  }
  std::array<char32_t, 256> unicode{};
  if (!CodePageToUnicode(unicode)) {
    std::cerr << "fontgen: iconv has no CP437 conversion\n";
    return 1;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, kCell) != 0) {
    std::cerr << "fontgen: cannot load " << argv[1] << "\n";
    return 1;
  }
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);

  std::array<std::array<std::uint8_t, kCell>, 256> glyphs{};
  for (std::size_t code = 0; code < 256; ++code) {
    if (unicode[code] == 0) continue;  // code 0 is blank
    const FT_UInt index = FT_Get_Char_Index(face, unicode[code]);
    if (index == 0) {
      std::cerr << "fontgen: no glyph for code " << code << " (U+" << std::hex
                << static_cast<std::uint32_t>(unicode[code]) << std::dec << ")\n";
      return 1;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) !=
        0) {
      std::cerr << "fontgen: cannot render code " << code << "\n";
      return 1;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = ascender - slot->bitmap_top + static_cast<int>(row);
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int x = slot->bitmap_left + static_cast<int>(col);
        const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        const bool set = (line[col / 8] & (0x80 >> (col % 8))) != 0;
        if (set && x >= 0 && x < kCell && y >= 0 && y < kCell) {
          glyphs[code][static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
        }
      }
    }
  }

  std::ofstream out(argv[2]);
  out << "// Generated at build time by fontgen; do not edit.\n"
         "#include \"console/font.h\"\n\nnamespace spectro {\n\n"
         "const std::array<Glyph, 256> font8x8 = {{\n";
  for (std::size_t code = 0; code < 256; ++code) {
    out << "    {{";
    for (int row = 0; row < kCell; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", glyphs[code][static_cast<std::size_t>(row)]);
      out << hex << (row + 1 < kCell ? ", " : "");
    }
    out << "}},\n";
  }
  out << "}};\n\nconst std::array<char32_t, 256> codePageUnicode = {{\n";
  for (std::size_t code = 0; code < 256; ++code) {
    out << "    0x" << std::hex << static_cast<std::uint32_t>(unicode[code]) << std::dec << ",\n";
  }
  out << "}};\n\n}  // namespace spectro\n";
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out ? 0 : 1;
}
