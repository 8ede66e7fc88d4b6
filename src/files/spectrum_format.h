// The two spectrum file formats as bytes, apart from any file: the binary
// ".SPC" (the 257 words, least significant byte first, no header) and the
// text ".dat" as written (one unsigned decimal a line, each ended by CR LF).
// The ".dat" read form is in dat_reader.h.
//
// Pure functions on plain arrays; they allocate nothing, depend on no program
// state and may be called from any thread. Byte order and digits are produced
// arithmetically, never through the host's memory layout or locale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/acquisition_state.h"

namespace spectro {

// A plain copy of the spectrum: word 0 the exposure in seconds, 1..256 the channels.
using SpectrumWords = std::array<std::uint16_t, SPECTRUM_WORDS>;

inline constexpr std::size_t SPC_FILE_BYTES = 2 * SPECTRUM_WORDS;  // 514
using SpcBytes = std::array<std::uint8_t, SPC_FILE_BYTES>;

inline constexpr char CR = '\r';
inline constexpr char LF = '\n';
inline constexpr std::size_t DAT_MAX_DIGITS = 5;                       // 65535
inline constexpr std::size_t DAT_MAX_LINE_BYTES = DAT_MAX_DIGITS + 2;  // and CR LF
inline constexpr std::size_t DAT_MAX_FILE_BYTES = SPECTRUM_WORDS * DAT_MAX_LINE_BYTES;
// A ".dat" load reads no more than this (and the byte after it): 257 numbers
// of at most 11 characters and their line ends fill a few kilobytes, and a
// file whose numbers have not ended within it is no spectrum file.
inline constexpr std::uint64_t DAT_MOST_FILE_BYTES = std::uint64_t{1} << 20;

// The shared spectrum as plain words, one atomic load each: the receive path
// may go on counting meanwhile.
SpectrumWords ReadSharedSpectrum();
// Every word of the shared spectrum, one atomic store each.
void WriteSharedSpectrum(const SpectrumWords& words);

SpcBytes EncodeSpc(const SpectrumWords& words);
SpectrumWords DecodeSpc(const SpcBytes& bytes);

// One line of a ".dat" file: the word in as many decimal digits as it needs
// (no sign, no leading zeros), then CR LF.
struct DatLine {
  std::array<char, DAT_MAX_LINE_BYTES> chars{};
  std::size_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};
DatLine FormatDatLine(std::uint16_t word);

// A whole ".dat" file: the 257 lines, exposure first, nothing before or after.
struct DatText {
  std::array<char, DAT_MAX_FILE_BYTES> chars{};
  std::size_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};
DatText EncodeDat(const SpectrumWords& words);

}  // namespace spectro
