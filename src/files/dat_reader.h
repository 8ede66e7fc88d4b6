// The read form of the ".dat" text file. It takes 257 values, for word 0 (the
// exposure) to word 256 in turn, each in these steps:
//  1. characters of code 0 to 32 are skipped, except Ctrl-Z, across any number
//     of lines;
//  2. the end of the input or a Ctrl-Z gives 0 for this value and every later one;
//  3. otherwise the token (the run of codes above 32) is converted: an optional
//     "+" or "-", then decimal digits whose value lies in the signed 32-bit range,
//     or "$" and hexadecimal digits that fit in 32 bits (the bit pattern); the
//     word is the low 16 bits. A token that is not such a number gives 0 for
//     this value and every later one;
//  4. the rest of the line is skipped, up to a CR or a LF (either ends a line,
//     so files with CR LF, LF or CR line ends all read alike) or a Ctrl-Z.
// The input may be fed in pieces of any size; the result does not depend on
// where it is split.
//
// Plain data and pure functions: no allocation, no program state, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/spectrum_format.h"

namespace spectro {

inline constexpr char CTRL_Z = '\x1A';

struct DatReader {
  enum class Step : std::uint8_t { SkipBlanks, Token, SkipLine, Finished };
  SpectrumWords words{};  // values not taken yet are 0
  std::size_t taken = 0;  // values taken so far, 0..257
  Step step = Step::SkipBlanks;
  // The token being read.
  std::uint8_t tokenLength = 0;  // characters so far, counted up to 2
  bool hasSign = false;
  bool negative = false;
  bool hex = false;
  bool hasDigits = false;
  bool malformed = false;
  std::uint64_t magnitude = 0;  // held no higher than just above 32 bits
};

// Takes the next piece of the input.
void FeedDat(DatReader& reader, std::string_view bytes);
// True once no further input can change the result: the rest need not be read.
bool DatFinished(const DatReader& reader);
// The end of the input: the token in progress is taken, and the 257 words result.
SpectrumWords FinishDat(DatReader& reader);

// The whole input at once.
SpectrumWords ReadDat(std::string_view bytes);

}  // namespace spectro
