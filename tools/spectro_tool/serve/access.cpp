#include "spectro_tool/serve/access.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace spectro::tool::serve {
namespace {

constexpr std::size_t kMostPortDigits = 5;
constexpr unsigned kLargestPort = 65535;
constexpr unsigned kLargestOctet = 255;
constexpr std::size_t kMostOctetDigits = 3;
constexpr std::size_t kIpv4Parts = 4;
constexpr char kFirstVisible = '!';
constexpr char kLastVisible = '~';
constexpr unsigned kBase64Bits = 6;
constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kByteMask = 0xFF;
constexpr std::uint8_t kNotBase64 = 0xFF;
constexpr unsigned kBufferMask = 0xFFFFFF;  // four letters of six bits

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsPort(std::string_view text) {
  if (text.empty() || text.size() > kMostPortDigits) return false;
  unsigned value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= kLargestPort;
}

// Dotted decimal, four parts of 0 to 255, as browsers write an IPv4 host.
bool IsIpv4(std::string_view text) {
  std::size_t parts = 0;
  std::size_t start = 0;
  while (parts < kIpv4Parts) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > kMostOctetDigits) return false;
    unsigned value = 0;
    for (char c : part) {
      if (!IsDigit(c)) return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > kLargestOctet) return false;
    ++parts;
    if (dot == std::string_view::npos) return parts == kIpv4Parts;
    start = dot + 1;
  }
  return false;
}

// What may stand between the brackets of an IPv6 host: hex digits, colons and
// the dots of an IPv4 tail, with two colons at least.
bool IsIpv6(std::string_view text) {
  if (std::count(text.begin(), text.end(), ':') < 2) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return IsHexDigit(c) || c == ':' || c == '.'; });
}

// A DNS name's characters: letters, digits, '-' and '.'.
bool IsNameText(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '-' || c == '.';
  });
}

constexpr std::array<std::uint8_t, 256> Base64Values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotBase64);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}

// The value of "Scheme value" when the scheme is `scheme` (in any letter
// case), else none.
std::optional<std::string_view> SchemeValue(std::string_view header, std::string_view scheme) {
  if (header.size() <= scheme.size() || header[scheme.size()] != ' ') return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (Lower(header[i]) != Lower(scheme[i])) return std::nullopt;
  }
  std::string_view value = header.substr(scheme.size() + 1);
  while (!value.empty() && value.front() == ' ')
    value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ')
    value.remove_suffix(1);
  return value;
}

}  // namespace

HostVerdict CheckHost(std::string_view host, const std::vector<std::string>& names) {
  std::string_view name = host;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return HostVerdict::Malformed;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !IsPort(rest.substr(1))))
      return HostVerdict::Malformed;
    return IsIpv6(host.substr(1, close - 1)) ? HostVerdict::Accepted : HostVerdict::Malformed;
  }
  const std::size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    if (!IsPort(host.substr(colon + 1))) return HostVerdict::Malformed;
    name = host.substr(0, colon);
  }
  if (!IsNameText(name)) return HostVerdict::Malformed;
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  if (lower.size() > 1 && lower.back() == '.') lower.pop_back();  // the root, written out
  if (IsIpv4(lower) || lower == "localhost") return HostVerdict::Accepted;
  return std::find(names.begin(), names.end(), lower) != names.end() ? HostVerdict::Accepted
                                                                     : HostVerdict::Refused;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  // Every byte of the longer one is looked at, whatever differs first.
  const std::size_t length = std::max(a.size(), b.size());
  unsigned difference = a.size() == b.size() ? 0U : 1U;
  for (std::size_t i = 0; i < length; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
    difference |= x ^ y;
  }
  return difference == 0;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  static constexpr std::array<std::uint8_t, 256> kValues = Base64Values();
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
    ++padding;
  std::string bytes;
  unsigned buffer = 0;
  unsigned bits = 0;
  for (std::size_t i = 0; i + padding < text.size(); ++i) {
    const std::uint8_t value = kValues[static_cast<unsigned char>(text[i])];
    if (value == kNotBase64) return std::nullopt;
    buffer = (buffer << kBase64Bits | value) & kBufferMask;
    bits += kBase64Bits;
    if (bits >= kBitsPerByte) {
      bits -= kBitsPerByte;
      bytes.push_back(static_cast<char>(buffer >> bits & kByteMask));
    }
  }
  // The bits left over must be zero, as an encoder writes them.
  if ((buffer & ((1U << bits) - 1)) != 0) return std::nullopt;
  return bytes;
}

bool CarriesToken(std::string_view authorization, std::string_view token) {
  if (const std::optional<std::string_view> bearer = SchemeValue(authorization, "Bearer")) {
    return ConstantTimeEqual(*bearer, token);
  }
  if (const std::optional<std::string_view> basic = SchemeValue(authorization, "Basic")) {
    const std::optional<std::string> pair = DecodeBase64(*basic);
    if (!pair) return false;
    const std::size_t colon = pair->find(':');
    if (colon == std::string::npos) return false;
    return ConstantTimeEqual(std::string_view(*pair).substr(colon + 1), token);
  }
  return false;
}

std::optional<std::string> TokenFromText(std::string_view text, std::string& problem) {
  std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  if (line.size() < TOKEN_LEAST_CHARS || line.size() > TOKEN_MOST_CHARS) {
    problem = "the token must have " + std::to_string(TOKEN_LEAST_CHARS) + " to " +
              std::to_string(TOKEN_MOST_CHARS) + " characters, not " + std::to_string(line.size());
    return std::nullopt;
  }
  if (!std::all_of(line.begin(), line.end(),
                   [](char c) { return c >= kFirstVisible && c <= kLastVisible; })) {
    problem = "the token may hold visible ASCII characters only (no blanks)";
    return std::nullopt;
  }
  return std::string(line);
}

}  // namespace spectro::tool::serve
