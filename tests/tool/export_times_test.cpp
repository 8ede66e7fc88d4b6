// The export times against the C library's gmtime_r, as the judge: the tool
// breaks times down itself (Windows' gmtime breaks down no time before 1970
// and none after 3000), and must agree with it over the whole range, leap
// years and century rules included.
#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "spectro_tool/export_formats.h"

namespace spectro::tool {
namespace {

std::string ByGmtime(std::int64_t seconds) {
  const auto time = static_cast<time_t>(seconds);
  struct tm utc {};
  EXPECT_NE(gmtime_r(&time, &utc), nullptr);
  std::array<char, 96> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text.data();
}

TEST(ExportTimes, AgreeWithGmtimeAtTheEdgesOfDaysAndYears) {
  // Around the epoch, 1900 (no leap year), 2000 (a leap year), 2100, and far out.
  for (const std::int64_t centre :
       {std::int64_t{0}, std::int64_t{-2208988800}, std::int64_t{951782400},
        std::int64_t{951868800}, std::int64_t{4107542400}, std::int64_t{-62135596800},
        std::int64_t{253402300799}, std::int64_t{32503680000}}) {
    for (std::int64_t offset = -90000; offset <= 90000; offset += 599) {
      const std::int64_t seconds = centre + offset;
      ASSERT_EQ(XmlDateTime(seconds), ByGmtime(seconds)) << seconds;
    }
  }
}

TEST(ExportTimes, AgreeWithGmtimeAcrossTenThousandYears) {
  std::mt19937_64 random(17);
  std::uniform_int_distribution<std::int64_t> seconds(-62135596800, 253402300799);
  for (int i = 0; i < 100000; ++i) {
    const std::int64_t s = seconds(random);
    ASSERT_EQ(XmlDateTime(s), ByGmtime(s)) << s;
  }
}

}  // namespace
}  // namespace spectro::tool
