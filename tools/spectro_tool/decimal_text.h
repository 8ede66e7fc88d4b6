// Decimal numbers as the tool reads them from its command line and writes them
// into files: independent of the locale, and exact both ways. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace spectro::tool {

// A finite decimal number as people type it: an optional sign, digits with an
// optional point and fraction, an optional exponent ("3", "-1.5", "+0.25",
// "2.9e-3"). False, leaving `value` alone, for anything else: blanks, hex,
// "inf", "nan", or a number too large for a double.
bool ParseDecimal(std::string_view text, double& value);

// The shortest decimal that reads back as `value`: "3", "0.25", "1e-05"; zero
// is "0" whatever its sign. Valid as an XML Schema double.
std::string ShortestDecimal(double value);

// `value` with `decimals` digits after the point, rounded: "661.7".
std::string FixedDecimal(double value, int decimals);

}  // namespace spectro::tool
