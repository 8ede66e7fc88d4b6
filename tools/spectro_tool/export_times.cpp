#include <time.h>

#include <array>
#include <cstdio>

#include "spectro_tool/export_formats.h"

namespace spectro::tool {
namespace {

constexpr int kFirstYear = 1900;            // struct tm counts years from it, months from 0
constexpr std::size_t kDateTimeChars = 96;  // room for any int in each field

// The broken-down UTC time; the epoch for a time that gmtime cannot break down.
// (The C runtime of Windows has gmtime_s, with its arguments the other way
// round, and breaks down the years up to 3000 only.)
bool BreakDown(time_t time, struct tm& utc) {
#ifdef _WIN32
  return gmtime_s(&utc, &time) == 0;
#else
  return gmtime_r(&time, &utc) != nullptr;
#endif
}

struct tm Utc(std::int64_t secondsSinceEpoch) {
  struct tm utc {};
  if (!BreakDown(static_cast<time_t>(secondsSinceEpoch), utc)) BreakDown(0, utc);
  return utc;
}

}  // namespace

std::string XmlDuration(std::uint32_t seconds) { return "PT" + std::to_string(seconds) + "S"; }

std::string XmlDateTime(std::int64_t secondsSinceEpoch) {
  const struct tm utc = Utc(secondsSinceEpoch);
  std::array<char, kDateTimeChars> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02dZ",
                utc.tm_year + kFirstYear, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text.data();
}

std::string SpeDateTime(std::int64_t secondsSinceEpoch) {
  const struct tm utc = Utc(secondsSinceEpoch);
  std::array<char, kDateTimeChars> text{};
  std::snprintf(text.data(), text.size(), "%02d/%02d/%04d %02d:%02d:%02d", utc.tm_mon + 1,
                utc.tm_mday, utc.tm_year + kFirstYear, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text.data();
}

}  // namespace spectro::tool
