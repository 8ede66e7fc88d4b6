// A length-counted text of at most 255 characters, held in place: texts shown on
// the screen are built and compared without allocating. Characters are bytes of
// the PC character set (code page 437).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace spectro {

class ShortString {
 public:
  static constexpr std::size_t CAPACITY = 255;

  constexpr ShortString() = default;
  // Longer texts are cut at 255 characters.
  constexpr ShortString(std::string_view text) { Append(text); }  // NOLINT: implicit by design
  constexpr ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  constexpr char& operator[](std::size_t i) { return chars_[i]; }
  constexpr char operator[](std::size_t i) const { return chars_[i]; }

  constexpr ShortString& Append(std::string_view text) {
    for (char c : text) {
      if (length_ == CAPACITY) break;
      chars_[length_++] = c;
    }
    return *this;
  }
  // Sets the length; new places are filled with `fill`.
  constexpr void Resize(std::size_t length, char fill = ' ') {
    if (length > CAPACITY) length = CAPACITY;
    for (std::size_t i = length_; i < length; ++i)
      chars_[i] = fill;
    length_ = static_cast<std::uint8_t>(length);
  }

  // Exact comparison: length, letter case and trailing spaces all count.
  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }

 private:
  std::uint8_t length_ = 0;
  std::array<char, CAPACITY> chars_{};
};

constexpr ShortString operator+(ShortString a, std::string_view b) { return a.Append(b); }

}  // namespace spectro
