// F9: the instrument's sensitivity, in units of 10^-4 m^3/Bq/s, asked for until
// an entry from 0.5 to below 2.55 is typed, then sent as CMD_SET_SENSITIVITY
// and the value times 60. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "state/short_string.h"

namespace spectro {

inline constexpr std::uint8_t CMD_SET_SENSITIVITY = 0xF5;

// The value last entered, held as the instrument's program held it: in a real
// format of 40 significant bits (see StoreSensitivity).
extern double sensValue;

void SetSensitivity();

// The number a typed entry stands for: digits, an optional point, digits; a
// lone point is 0; a second point makes it no number (nothing).
std::optional<double> SensitivityFromText(const ShortString& text);

// `value` as sensValue holds it: rounded to 40 significant bits, an exact half
// away from zero.
double StoreSensitivity(double value);

// The value byte sent after CMD_SET_SENSITIVITY: value x 60, the nearest
// integer, an exact half to the even one.
std::uint8_t SensitivityByte(double stored);

// The value in the confirmation: two decimals, an exact half up, right-aligned
// in 5 characters.
ShortString SensitivityText(double stored);

}  // namespace spectro
