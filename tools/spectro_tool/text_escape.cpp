#include "spectro_tool/text_escape.h"

#include <array>
#include <cstdint>

namespace spectro::tool {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr unsigned kFirstPrintable = 0x20;
constexpr unsigned kDelete = 0x7F;
constexpr unsigned kHexDigitBits = 4;
constexpr unsigned kLowNibble = 0xF;
constexpr std::array<char, 16> kHexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// UTF-8 sequences of each length: the lead byte's marker bits (the rest of it
// are bits of the code point) and the smallest code point that needs the length.
constexpr unsigned kContinuationMask = 0xC0;
constexpr unsigned kContinuationMarker = 0x80;
constexpr unsigned kContinuationBits = 6;
constexpr unsigned kContinuationValue = 0x3F;
struct SequenceForm {
  unsigned leadMask;
  unsigned leadMarker;
  std::size_t length;
  char32_t smallest;
};
constexpr std::array<SequenceForm, 4> kSequenceForms = {{
    {0x80, 0x00, 1, 0x0},
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
}};
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kNonCharacterFFFE = 0xFFFE;
constexpr char32_t kNonCharacterFFFF = 0xFFFF;

// The valid UTF-8 sequence at the start of `text`: its length and code point,
// or length 0 when it starts with no valid sequence.
struct Sequence {
  std::size_t length = 0;
  char32_t codePoint = 0;
};

Sequence DecodeSequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  for (const SequenceForm& form : kSequenceForms) {
    if ((lead & form.leadMask) != form.leadMarker) continue;
    if (text.size() < form.length) return {};
    char32_t codePoint = lead & ~form.leadMask;
    for (std::size_t i = 1; i < form.length; ++i) {
      const auto next = static_cast<unsigned char>(text[i]);
      if ((next & kContinuationMask) != kContinuationMarker) return {};
      codePoint = codePoint << kContinuationBits | (next & kContinuationValue);
    }
    const bool surrogate = codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate;
    if (codePoint < form.smallest || surrogate || codePoint > kLastCodePoint) return {};
    return {form.length, codePoint};
  }
  return {};
}

// Calls `take(sequence, codePoint)` for each valid sequence of `text`, and
// `take(kReplacement, U+FFFD)` for each byte of none.
template <class Take>
void ForEachCharacter(std::string_view text, Take take) {
  while (!text.empty()) {
    const Sequence sequence = DecodeSequence(text);
    if (sequence.length == 0) {
      take(kReplacement, kReplacementCharacter);
      text.remove_prefix(1);
    } else {
      take(text.substr(0, sequence.length), sequence.codePoint);
      text.remove_prefix(sequence.length);
    }
  }
}

bool IsControl(char32_t c) { return c < kFirstPrintable || c == kDelete; }

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  ForEachCharacter(text, [&](std::string_view bytes, char32_t) { valid += bytes; });
  return valid;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  ForEachCharacter(text, [&](std::string_view bytes, char32_t c) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (c == '\t') {
      json += "\\t";
    } else if (c < kFirstPrintable) {
      json += "\\u00";
      json += kHexDigits[(c >> kHexDigitBits) & kLowNibble];
      json += kHexDigits[c & kLowNibble];
    } else {
      json += bytes;
    }
  });
  return json + "\"";
}

std::string XmlText(std::string_view text) {
  std::string xml;
  ForEachCharacter(text, [&](std::string_view bytes, char32_t c) {
    switch (c) {
      case '&':
        xml += "&amp;";
        return;
      case '<':
        xml += "&lt;";
        return;
      case '>':
        xml += "&gt;";
        return;
      case '"':
        xml += "&quot;";
        return;
      case '\'':
        xml += "&apos;";
        return;
      case '\t':
      case '\n':
      case '\r':
        xml += bytes;
        return;
      default:
        break;
    }
    const bool forbidden = c < kFirstPrintable || c == kNonCharacterFFFE || c == kNonCharacterFFFF;
    xml += forbidden ? std::string_view("?") : bytes;
  });
  return xml;
}

std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (IsControl(static_cast<unsigned char>(c))) c = '?';
  }
  return line;
}

std::string PrintableAscii(std::string_view text) {
  std::string ascii(text);
  for (char& c : ascii) {
    const auto code = static_cast<unsigned char>(c);
    if (code < kFirstPrintable || code >= kDelete) c = '?';
  }
  return ascii;
}

}  // namespace spectro::tool
