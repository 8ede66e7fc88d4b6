#include <time.h>

#include <array>
#include <cstdio>
#include <limits>

#include "spectro_tool/export_formats.h"

namespace spectro::tool {
namespace {

constexpr int kFirstYear = 1900;            // struct tm counts years from it, months from 0
constexpr std::size_t kDateTimeChars = 96;  // room for any int in each field

// The broken-down UTC time, computed here rather than by gmtime: Windows'
// C runtime breaks down neither a time before 1970 nor one after 3000. As
// gmtime_r does, a time whose year does not fit an int gives the epoch.
// Days to a civil date after H. Hinnant's days_from_civil, in reverse.
struct tm Utc(std::int64_t secondsSinceEpoch) {
  constexpr std::int64_t kSecondsPerDay = 86400;
  constexpr std::int64_t kSecondsPerHour = 3600;
  constexpr std::int64_t kSecondsPerMinute = 60;
  constexpr std::int64_t kDaysPerEra = 146097;  // 400 years
  constexpr std::int64_t kEpochShift = 719468;  // days from 0000-03-01 to 1970-01-01
  constexpr std::int64_t kYearsPerEra = 400;
  constexpr std::int64_t kMarchFirstMonth = 3;  // the computed year starts in March
  constexpr std::int64_t kMonthsAfterMarch = 10;
  // Overflow-safe: the days of any int64 seconds fit easily.
  std::int64_t days = secondsSinceEpoch / kSecondsPerDay;
  std::int64_t second = secondsSinceEpoch % kSecondsPerDay;
  if (second < 0) {
    second += kSecondsPerDay;
    --days;
  }
  const std::int64_t shifted = days + kEpochShift;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - (kDaysPerEra - 1)) / kDaysPerEra;
  const std::int64_t dayOfEra = shifted - era * kDaysPerEra;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (kDaysPerEra - 1)) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // from March
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month =
      monthIndex < kMonthsAfterMarch ? monthIndex + kMarchFirstMonth : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * kYearsPerEra + (month <= 2 ? 1 : 0);
  struct tm utc {};
  const std::int64_t tmYear = year - kFirstYear;
  if (tmYear < std::numeric_limits<int>::min() || tmYear > std::numeric_limits<int>::max()) {
    return Utc(0);
  }
  utc.tm_year = static_cast<int>(tmYear);
  utc.tm_mon = static_cast<int>(month - 1);
  utc.tm_mday = static_cast<int>(day);
  utc.tm_hour = static_cast<int>(second / kSecondsPerHour);
  utc.tm_min = static_cast<int>(second % kSecondsPerHour / kSecondsPerMinute);
  utc.tm_sec = static_cast<int>(second % kSecondsPerMinute);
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
