// A fixture for the serial port on the scripted device: the program loaded
// (every variable zero, a fresh headless console and port model) and the
// fixed screen drawn, so that the message line can show texts.
#pragma once

#include <gtest/gtest.h>

namespace spectro::test {

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace spectro::test
