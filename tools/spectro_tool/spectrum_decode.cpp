#include "spectro_tool/spectrum_decode.h"

#include <algorithm>

#include "files/dat_reader.h"

namespace spectro::tool {
namespace {

constexpr std::size_t kMostTokenCharsShown = 24;
constexpr unsigned kLastBlankCode = 32;  // as the read form separates tokens
constexpr unsigned kFirstPrintable = 32;
constexpr unsigned kLastPrintable = 126;

std::string Count(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The line of `text` that byte `offset` lies on, from 1; a line ends at a
// LF, a CR LF or a CR alone, as the read form ends lines.
std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == LF || (text[i] == CR && (i + 1 >= text.size() || text[i + 1] != LF))) ++line;
  }
  return line;
}

// The token that starts at `offset`, shortened and with unprintable characters
// shown as "?", for a message.
std::string TokenAt(std::string_view text, std::size_t offset) {
  std::string token;
  for (std::size_t i = offset; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code <= kLastBlankCode) break;
    if (token.size() == kMostTokenCharsShown) {
      token += "...";
      break;
    }
    token += code >= kFirstPrintable && code <= kLastPrintable ? text[i] : '?';
  }
  return token;
}

std::string NotADatFile(std::string_view why) {
  return "not a .dat spectrum file: " + std::string(why);
}

std::string NumbersRead(std::size_t taken) {
  return std::to_string(taken) + " of its 257 numbers (the exposure and 256 channels)";
}

}  // namespace

Decoded DecodeSpcFile(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  Decoded decoded;
  if (fileSize < SPC_FILE_BYTES || head.size() < SPC_FILE_BYTES) {
    decoded.problem = "not a .SPC spectrum file: " + Count(fileSize, "byte", "bytes") + ", not 514";
    return decoded;
  }
  SpcBytes bytes{};
  std::copy_n(head.begin(), SPC_FILE_BYTES, bytes.begin());
  decoded.words = DecodeSpc(bytes);
  decoded.ok = true;
  if (fileSize > SPC_FILE_BYTES) {
    decoded.warning = "the first 514 of its " + std::to_string(fileSize) +
                      " bytes read: a .SPC spectrum file has 514, the rest is ignored";
  }
  return decoded;
}

Decoded DecodeDatFile(std::string_view text, std::uint64_t fileSize) {
  Decoded decoded;
  if (fileSize > DAT_MOST_FILE_BYTES) {
    decoded.problem = NotADatFile(std::to_string(fileSize) + " bytes, more than 1 MiB");
    return decoded;
  }
  if (text.empty()) {
    decoded.problem = NotADatFile("empty");
    return decoded;
  }
  // A byte at a time, to see where the reading stops and why.
  DatReader reader;
  std::size_t tokenStart = 0;
  std::size_t offset = 0;
  bool badToken = false;
  for (; offset < text.size() && !DatFinished(reader); ++offset) {
    const DatReader::Step before = reader.step;
    const std::size_t taken = reader.taken;
    FeedDat(reader, text.substr(offset, 1));
    if (before != DatReader::Step::Token && reader.step == DatReader::Step::Token) {
      tokenStart = offset;
    }
    badToken = before == DatReader::Step::Token && reader.taken == taken && DatFinished(reader);
  }
  if (!DatFinished(reader)) {
    const bool inToken = reader.step == DatReader::Step::Token;
    const std::size_t taken = reader.taken;
    FinishDat(reader);
    badToken = inToken && reader.taken == taken;
  }
  decoded.words = reader.words;
  if (reader.taken == SPECTRUM_WORDS) {
    decoded.ok = true;
  } else if (badToken) {
    decoded.problem = NotADatFile("line " + std::to_string(LineOf(text, tokenStart)) + ": '" +
                                  TokenAt(text, tokenStart) + "' is not a number");
  } else if (offset > 0 && offset <= text.size() && text[offset - 1] == CTRL_Z) {
    decoded.problem = NotADatFile("a Ctrl-Z on line " + std::to_string(LineOf(text, offset - 1)) +
                                  " ends it after " + NumbersRead(reader.taken));
  } else {
    decoded.problem = NotADatFile("it ends after " + NumbersRead(reader.taken));
  }
  return decoded;
}

Decoded DecodeLiveFile(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  Decoded decoded;
  LiveSnapshot snapshot;
  if (fileSize != bytes.size()) {
    // A file larger than a snapshot is read no further than one.
    decoded.problem = "not a live snapshot: " + std::to_string(fileSize) + " bytes, not " +
                      std::to_string(LIVE_SNAPSHOT_BYTES);
    return decoded;
  }
  if (!DecodeLiveSnapshot(bytes, snapshot, decoded.problem)) return decoded;
  decoded.ok = true;
  decoded.words = snapshot.words;
  decoded.live = snapshot;
  return decoded;
}

std::int64_t LiveStartTime(const LiveSnapshot& snapshot) {
  constexpr std::int64_t kMsPerSecond = 1000;
  if (snapshot.runStartSeconds != 0) return snapshot.runStartSeconds;
  std::int64_t taken = snapshot.takenMs / kMsPerSecond;
  if (snapshot.takenMs % kMsPerSecond < 0) --taken;  // the whole second it lies in
  return taken - snapshot.words[EXPOSURE_WORD];
}

}  // namespace spectro::tool
