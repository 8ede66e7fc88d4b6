#include "files/dat_reader.h"

#include <algorithm>
#include <limits>

namespace spectro {
namespace {

constexpr unsigned kLastBlankCode = 32;  // codes 0..32 separate tokens
constexpr unsigned kDecimalBase = 10;
constexpr unsigned kHexBase = 16;
constexpr unsigned kHexLetterValue = 10;  // "A" and "a"
constexpr unsigned kWordMask = 0xFFFF;
constexpr std::uint64_t kDecimalPositiveLimit = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kDecimalNegativeLimit = kDecimalPositiveLimit + 1;
constexpr std::uint64_t kHexLimit = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kBeyondAnyLimit = kHexLimit + 1;
constexpr std::uint8_t kTokenLengthCounted = 2;  // the sign and "$" places are 0 and 1

bool IsBlank(unsigned code) { return code <= kLastBlankCode; }

// The value of `c` as a digit of `base`, or `base` when it is none.
unsigned DigitValue(char c, unsigned base) {
  unsigned value = base;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A') + kHexLetterValue;
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a') + kHexLetterValue;
  }
  return value < base ? value : base;
}

void StartToken(DatReader& r) {
  r.step = DatReader::Step::Token;
  r.tokenLength = 0;
  r.hasSign = r.negative = r.hex = r.hasDigits = r.malformed = false;
  r.magnitude = 0;
}

void TakeTokenChar(DatReader& r, char c) {
  if (r.malformed) return;
  if (r.tokenLength == 0 && (c == '+' || c == '-')) {
    r.hasSign = true;
    r.negative = c == '-';
  } else if (c == '$' && r.tokenLength == (r.hasSign ? 1 : 0)) {
    r.hex = true;
  } else {
    const unsigned base = r.hex ? kHexBase : kDecimalBase;
    const unsigned digit = DigitValue(c, base);
    if (digit == base) {
      r.malformed = true;
      return;
    }
    r.hasDigits = true;
    r.magnitude = std::min(r.magnitude * base + digit, kBeyondAnyLimit);
  }
  if (r.tokenLength < kTokenLengthCounted) ++r.tokenLength;
}

void Finish(DatReader& r) { r.step = DatReader::Step::Finished; }

// Stores the token as the next value, or ends the reading when it is no number.
void EndToken(DatReader& r) {
  const std::uint64_t limit =
      r.hex ? kHexLimit : (r.negative ? kDecimalNegativeLimit : kDecimalPositiveLimit);
  if (r.malformed || !r.hasDigits || r.magnitude > limit) {
    Finish(r);
    return;
  }
  auto bits = static_cast<std::uint32_t>(r.magnitude);
  if (r.negative) bits = 0u - bits;  // two's complement, as the 32-bit integer holds it
  r.words[r.taken++] = static_cast<std::uint16_t>(bits & kWordMask);
  r.step = r.taken == SPECTRUM_WORDS ? DatReader::Step::Finished : DatReader::Step::SkipLine;
}

}  // namespace

void FeedDat(DatReader& r, std::string_view bytes) {
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    switch (r.step) {
      case DatReader::Step::Finished:
        return;
      case DatReader::Step::SkipBlanks:
        if (c == CTRL_Z) {
          Finish(r);
        } else if (!IsBlank(code)) {
          StartToken(r);
          TakeTokenChar(r, c);
        }
        break;
      case DatReader::Step::Token:
        if (!IsBlank(code)) {
          TakeTokenChar(r, c);
          break;
        }
        EndToken(r);
        if (r.step != DatReader::Step::SkipLine) break;
        [[fallthrough]];  // the character that ended the token may end the line
      case DatReader::Step::SkipLine:
        if (c == CR || c == LF) {
          r.step = DatReader::Step::SkipBlanks;
        } else if (c == CTRL_Z) {
          Finish(r);
        }
        break;
    }
  }
}

bool DatFinished(const DatReader& r) { return r.step == DatReader::Step::Finished; }

SpectrumWords FinishDat(DatReader& r) {
  if (r.step == DatReader::Step::Token) EndToken(r);
  Finish(r);
  return r.words;
}

SpectrumWords ReadDat(std::string_view bytes) {
  DatReader reader;
  FeedDat(reader, bytes);
  return FinishDat(reader);
}

}  // namespace spectro
