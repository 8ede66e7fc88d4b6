#include "console/sdl/utf8.h"

#include <array>
#include <cstdint>

namespace spectro {
namespace {

// The forms of a sequence, told apart by its first byte.
struct SequenceForm {
  std::uint8_t leadMask;  // the bits of the first byte that mark the form
  std::uint8_t leadTag;
  std::size_t length;
  char32_t smallest;  // anything below has a shorter form and is overlong
};
constexpr std::array<SequenceForm, 4> kSequenceForms = {{
    {0x80, 0x00, 1, 0x0},
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
}};

constexpr std::uint8_t kContinuationMask = 0xC0;
constexpr std::uint8_t kContinuationTag = 0x80;
constexpr int kBitsPerContinuation = 6;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLastCharacter = 0x10FFFF;

const SequenceForm* FormOf(std::uint8_t lead) {
  for (const SequenceForm& form : kSequenceForms) {
    if ((lead & form.leadMask) == form.leadTag) return &form;
  }
  return nullptr;
}

bool IsCharacter(char32_t value, const SequenceForm& form) {
  if (value < form.smallest || value > kLastCharacter) return false;
  return value < kSurrogateFirst || value > kSurrogateLast;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string characters;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const SequenceForm* form = FormOf(lead);
    if (form == nullptr || form->length > text.size() - at) {
      ++at;
      continue;
    }
    char32_t value = lead & static_cast<std::uint8_t>(~form->leadMask);
    bool wellFormed = true;
    for (std::size_t i = 1; i < form->length && wellFormed; ++i) {
      const auto next = static_cast<std::uint8_t>(text[at + i]);
      wellFormed = (next & kContinuationMask) == kContinuationTag;
      value =
          (value << kBitsPerContinuation) | (next & static_cast<std::uint8_t>(~kContinuationMask));
    }
    if (!wellFormed || !IsCharacter(value, *form)) {
      ++at;
      continue;
    }
    characters.push_back(value);
    at += form->length;
  }
  return characters;
}

}  // namespace spectro
