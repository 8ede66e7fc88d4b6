// Who may ask the server anything: the checks every request passes before a
// route sees it. Pure functions; any thread.
//
// The Host header keeps DNS rebinding out: a page of another site whose name
// has been pointed at this machine sends its own name, which is refused. A
// host is accepted when it is an IP address (a page can only be of that
// origin itself), "localhost", or one of the names the server was given (its
// own host name when it listens beyond loopback, and --host-name).
//
// The token, when the server has one, comes with every request as
// "Authorization: Bearer TOKEN" (Prometheus' credentials_file) or as the
// password of "Authorization: Basic" (a browser asks for it; the user name
// is not looked at). It is compared in constant time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spectro::tool::serve {

inline constexpr std::size_t TOKEN_LEAST_CHARS = 16;
inline constexpr std::size_t TOKEN_MOST_CHARS = 256;

enum class HostVerdict : std::uint8_t { Accepted, Refused, Malformed };

// `host`: the Host header's value, "name[:port]" or "[v6]:port".
// `names`: accepted names besides IP addresses and localhost, in small letters.
HostVerdict CheckHost(std::string_view host, const std::vector<std::string>& names);

// True when `authorization` (the header's value, empty when none) carries `token`.
bool CarriesToken(std::string_view authorization, std::string_view token);

// Equal in length and bytes, in a time that depends on the lengths only.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// RFC 4648 base64 with its padding; none for anything else.
std::optional<std::string> DecodeBase64(std::string_view text);

// A token as --token-file or SPECTRO_SERVE_TOKEN gives it: the text up to its
// first line end, without blanks at its ends. None, with the reason, when it
// is shorter than TOKEN_LEAST_CHARS or longer than TOKEN_MOST_CHARS, or holds
// anything but visible ASCII characters.
std::optional<std::string> TokenFromText(std::string_view text, std::string& problem);

}  // namespace spectro::tool::serve
