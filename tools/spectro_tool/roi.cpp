#include "spectro_tool/roi.h"

#include <algorithm>

#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr char kSeparator = ':';
constexpr int kDecimalBase = 10;
constexpr int kBeyondLastChannel = LAST_CHANNEL + 1;  // digits stop counting here

// A channel number as typed: decimal digits only; `value` is held no higher
// than just above the last channel.
struct ChannelText {
  bool digits = false;
  int value = 0;
};

ChannelText ReadChannel(std::string_view text) {
  ChannelText channel;
  channel.digits = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9') return ChannelText{};
    channel.value = std::min(channel.value * kDecimalBase + (c - '0'), kBeyondLastChannel);
  }
  return channel;
}

bool InRange(int channel) { return channel >= FIRST_CHANNEL && channel <= LAST_CHANNEL; }

}  // namespace

std::optional<Roi> ParseRoi(std::string_view text, std::string& error) {
  const std::string quoted = "--roi '" + std::string(text) + "'";
  const std::size_t colon = text.find(kSeparator);
  if (colon == std::string_view::npos) {
    error = quoted + " is not A:B, two channels separated by a colon";
    return std::nullopt;
  }
  const ChannelText first = ReadChannel(text.substr(0, colon));
  const ChannelText last = ReadChannel(text.substr(colon + 1));
  if (!first.digits || !last.digits) {
    error = quoted + " is not A:B, two channel numbers in decimal digits";
    return std::nullopt;
  }
  if (!InRange(first.value) || !InRange(last.value)) {
    error = quoted + ": channels run from 1 to 256";
    return std::nullopt;
  }
  if (first.value > last.value) {
    error = quoted + ": the first channel comes after the last";
    return std::nullopt;
  }
  return Roi{first.value, last.value};
}

}  // namespace spectro::tool
