#include "console/font.h"

namespace spectro {

std::uint8_t UnicodeToCodePage(char32_t character) {
  if (character == 0) return 0;
  for (std::size_t code = 1; code < codePageUnicode.size(); ++code) {
    if (codePageUnicode[code] == character) return static_cast<std::uint8_t>(code);
  }
  return 0;
}

}  // namespace spectro
