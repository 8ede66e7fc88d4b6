#include "console/window/screenshot_name.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/case_name.h"

namespace spectro {
namespace {

std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  return when;
}

struct NameCase {
  const char* name;
  std::tm when;
  int number;
  const char* fileName;
};

class ScreenshotFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ScreenshotFileNameTest, NamesThePictureAfterItsLocalTime) {
  EXPECT_EQ(ScreenshotFileName(GetParam().when, GetParam().number), GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(Names, ScreenshotFileNameTest,
                         ::testing::Values(NameCase{"First", LocalTime(2026, 12, 22, 13, 54, 0), 1,
                                                    "screen-20261222-135400.png"},
                                           NameCase{"FieldsZeroPadded",
                                                    LocalTime(2027, 1, 5, 3, 4, 5), 1,
                                                    "screen-20270105-030405.png"},
                                           NameCase{"Second", LocalTime(2026, 12, 22, 13, 54, 0), 2,
                                                    "screen-20261222-135400-2.png"},
                                           NameCase{"Twelfth", LocalTime(2026, 12, 22, 13, 54, 0),
                                                    12, "screen-20261222-135400-12.png"}),
                         CaseName());

}  // namespace
}  // namespace spectro
