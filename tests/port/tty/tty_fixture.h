// A fixture for the serial port on the tty device, in-process: the program's
// variables zero, the fixed screen drawn on the headless console, the port model
// reset, and SPECTRO_DEVICE pointing at the device under test. The port is
// released at the end of every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/pseudo_terminal.h"

namespace spectro::test {

class TtyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Where the device under test is to be found.
  void UseDevice(const std::string& path);
};

// The device under test and the far end of its line. By default a
// pseudo-terminal pair of the test's own: the slave is the device, the master
// the far end. With SPECTRO_TEST_TTY naming a real serial device (the virtual
// machine's ttyS1 or ttyUSB0), that device, and at the far end of a null-modem
// cable the device SPECTRO_TEST_TTY_FAR names, raw at 1200 baud, 8N1.
class TestLine {
 public:
  TestLine();  // throws when neither can be had
  ~TestLine();
  TestLine(const TestLine&) = delete;
  TestLine& operator=(const TestLine&) = delete;

  const std::string& device() const { return device_; }
  int farEnd() const { return far_; }
  bool pseudoTerminal() const { return pty_ != nullptr; }

 private:
  std::unique_ptr<PseudoTerminal> pty_;
  std::string device_;
  int far_ = -1;
};

}  // namespace spectro::test
