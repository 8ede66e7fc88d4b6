// A fixture for the serial port on the tty device, in-process: the program's
// variables zero, the fixed screen drawn on the headless console, the port model
// reset, and SPECTRO_DEVICE pointing at a pseudo-terminal of the test's own.
// The port is released at the end of every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace spectro::test {

class TtyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Where the device under test is to be found.
  void UseDevice(const std::string& path);
};

}  // namespace spectro::test
