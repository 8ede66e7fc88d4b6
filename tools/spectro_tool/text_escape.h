// Texts from outside (file names above all) made safe for the formats the tool
// writes. A file name on Linux is any bytes but "/" and NUL; JSON and XML need
// valid UTF-8 without most control characters, one-line fields need no line
// end. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace spectro::tool {

// `text` with each byte that is not part of a valid UTF-8 sequence (overlong
// forms and surrogates included) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// A JSON string, quotes included: valid UTF-8, with '"', '\' and the control
// characters escaped.
std::string JsonString(std::string_view text);

// XML character data or an attribute value: valid UTF-8, with "&", "<", ">",
// '"' and "'" as references, and the characters XML 1.0 forbids (controls but
// tab, LF and CR; U+FFFE and U+FFFF) as "?".
std::string XmlText(std::string_view text);

// One line of text: control characters (line ends included) as "?".
std::string OneLine(std::string_view text);

// Printable ASCII only, everything else as "?": for the 8 x 8 font's pictures.
std::string PrintableAscii(std::string_view text);

}  // namespace spectro::tool
