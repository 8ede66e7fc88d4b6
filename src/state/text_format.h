// Decimal numbers in texts, as the screen shows them.
#pragma once

#include <cstdint>

#include "state/short_string.h"

namespace spectro {

// Appends `value` in decimal, right-aligned in `width` characters with leading
// spaces; a longer number is written whole.
constexpr ShortString& AppendNumber(ShortString& text, std::int64_t value, int width = 0) {
  char digits[24] = {};
  int count = 0;
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[count++] = '-';
  for (int pad = width - count; pad > 0; --pad)
    text.Append(" ");
  while (count > 0) {
    const char c = digits[--count];
    text.Append(std::string_view(&c, 1));
  }
  return text;
}

// `label` followed by `value` right-aligned in `width` characters.
constexpr ShortString LabelledNumber(std::string_view label, std::int64_t value, int width) {
  ShortString text(label);
  return AppendNumber(text, value, width);
}

}  // namespace spectro
