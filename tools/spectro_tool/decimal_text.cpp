#include "spectro_tool/decimal_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace spectro::tool {
namespace {

constexpr std::size_t kNumberChars = 400;  // room for any double in fixed notation

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, an optional point and fraction, an optional exponent: the forms
// std::from_chars takes besides "inf", "nan" and a point without digits.
bool IsDecimalForm(std::string_view text) {
  std::size_t i = 0;
  const auto skipDigits = [&] {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i]))
      ++i;
    return i - start;
  };
  std::size_t digits = skipDigits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skipDigits();
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (skipDigits() == 0) return false;
  }
  return i == text.size();
}

}  // namespace

bool ParseDecimal(std::string_view text, double& value) {
  std::string_view number = text;
  std::string_view unsignedPart = text;
  if (!text.empty() && text.front() == '+') {
    number.remove_prefix(1);  // std::from_chars takes "-" only
    unsignedPart = number;
  } else if (!text.empty() && text.front() == '-') {
    unsignedPart.remove_prefix(1);
  }
  if (!IsDecimalForm(unsignedPart)) return false;
  double parsed = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (result.ec != std::errc{} || result.ptr != number.data() + number.size()) return false;
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string ShortestDecimal(double value) {
  if (value == 0) return "0";
  std::array<char, kNumberChars> chars{};
  const auto result = std::to_chars(chars.data(), chars.data() + chars.size(), value);
  return std::string(chars.data(), result.ptr);
}

std::string FixedDecimal(double value, int decimals) {
  std::array<char, kNumberChars> chars{};
  const auto result = std::to_chars(chars.data(), chars.data() + chars.size(), value,
                                    std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) return ShortestDecimal(value);
  std::string text(chars.data(), result.ptr);
  // "-0.0" after rounding reads as a negative energy that is none.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace spectro::tool
