#include "program/sensitivity.h"

#include <cmath>

#include "console/beep.h"
#include "program/send_byte.h"
#include "screen/layout.h"
#include "screen/line_editor.h"
#include "state/text_format.h"

namespace spectro {

double sensValue = 0.0;

namespace {

constexpr std::int16_t kEntryLength = 4;
constexpr double kLowest = 0.5;
constexpr double kAbove = 2.55;  // the prompt says 2.5; 2.55 itself still passes
constexpr double kStepsPerUnit = 60.0;
constexpr int kSignificantBits = 40;
constexpr int kFieldWidth = 5;

bool Accepted(double stored) { return stored >= kLowest && stored < kAbove; }

}  // namespace

std::optional<double> SensitivityFromText(const ShortString& text) {
  std::uint64_t digits = 0;
  int decimals = 0;
  bool point = false;
  for (char c : text.view()) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  // Both exact in a double, so the quotient is the nearest double to the entry.
  return static_cast<double>(digits) / std::pow(10.0, decimals);
}

double StoreSensitivity(double value) {
  if (value == 0.0 || !std::isfinite(value)) return value;
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);  // 0.5 <= |fraction| < 1
  const double scaled = std::ldexp(fraction, kSignificantBits);
  return std::ldexp(std::round(scaled), exponent - kSignificantBits);  // halves away from zero
}

std::uint8_t SensitivityByte(double stored) {
  return static_cast<std::uint8_t>(std::nearbyint(stored * kStepsPerUnit));  // halves to even
}

ShortString SensitivityText(double stored) {
  // Rounded at the second decimal on the exact binary value: the stored value
  // is m x 2^e with m below 2^40, so m x 100 fits in 64 bits.
  int exponent = 0;
  const double fraction = std::frexp(stored, &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kSignificantBits));
  const int shift = kSignificantBits - exponent;  // stored = mantissa / 2^shift
  std::uint64_t hundredths = mantissa * 100;
  if (shift > 0) {
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t rest = hundredths & ((std::uint64_t{1} << shift) - 1);
    hundredths = (hundredths >> shift) + (rest >= half ? 1 : 0);  // an exact half goes up
  } else {
    hundredths <<= -shift;
  }
  ShortString digits;
  AppendNumber(digits, static_cast<std::int64_t>(hundredths / 100));
  digits.Append(".");
  AppendNumber(digits, static_cast<std::int64_t>(hundredths / 10 % 10));
  AppendNumber(digits, static_cast<std::int64_t>(hundredths % 10));
  ShortString field;
  field.Resize(digits.size() < kFieldWidth ? kFieldWidth - digits.size() : 0);
  return field.Append(digits);
}

void SetSensitivity() {
  Beep();
  PressPanel(sensButton);
  for (;;) {
    EditLine("0.5 < Sens < 2.5:", digitChars, kEntryLength, messageLine);
    sensValue = StoreSensitivity(SensitivityFromText(messageLine.input).value_or(0.0));
    if (!Accepted(sensValue)) continue;  // asked again, without a word
    SendByte(CMD_SET_SENSITIVITY);
    ShowText(ShortString("Sens = ").Append(SensitivityText(sensValue)).Append(" 10-4 m3/Bq/s"),
             messageLine);
    SendByte(SensitivityByte(sensValue));
    break;
  }
  ReleasePanel(sensButton);
}

}  // namespace spectro
