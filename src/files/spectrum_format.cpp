#include "files/spectrum_format.h"

namespace spectro {

SpectrumWords ReadSharedSpectrum() {
  SpectrumWords words{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    words[i] = spectrum[i].load();
  return words;
}

void WriteSharedSpectrum(const SpectrumWords& words) {
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    spectrum[i].store(words[i]);
}
namespace {

constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kByteMask = 0xFF;
constexpr unsigned kDecimalBase = 10;

}  // namespace

SpcBytes EncodeSpc(const SpectrumWords& words) {
  SpcBytes bytes{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(words[i] & kByteMask);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> kBitsPerByte);
  }
  return bytes;
}

SpectrumWords DecodeSpc(const SpcBytes& bytes) {
  SpectrumWords words{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i) {
    words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << kBitsPerByte);
  }
  return words;
}

DatLine FormatDatLine(std::uint16_t word) {
  std::array<char, DAT_MAX_DIGITS> reversed{};
  std::size_t digits = 0;
  unsigned rest = word;
  do {
    reversed[digits++] = static_cast<char>('0' + rest % kDecimalBase);
    rest /= kDecimalBase;
  } while (rest != 0);
  DatLine line;
  while (digits > 0)
    line.chars[line.size++] = reversed[--digits];
  line.chars[line.size++] = CR;
  line.chars[line.size++] = LF;
  return line;
}

DatText EncodeDat(const SpectrumWords& words) {
  DatText text;
  for (std::uint16_t word : words) {
    const DatLine line = FormatDatLine(word);
    for (char c : line.view())
      text.chars[text.size++] = c;
  }
  return text;
}

}  // namespace spectro
