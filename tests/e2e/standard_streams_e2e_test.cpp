// The real program started with standard descriptors closed, as a desktop or
// a service may start it: they are open on /dev/null before it opens anything,
// so that no message it writes to stderr reaches the instrument. (A standard
// error whose reader has gone: measurement_e2e_test.cpp.)
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_window.h"
#include "program/program.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/pseudo_terminal.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

class StandardStreamsE2eTest : public ::testing::Test {
 protected:
  // The panels' places and colours, from a headless start-up.
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }
};

// The program's descriptors and what each one is open on.
std::map<int, std::string> OpenDescriptors(pid_t pid) {
  std::map<int, std::string> open;
  const fs::path dir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error) open[std::stoi(entry.path().filename().string())] = target.string();
  }
  return open;
}

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
};

class ClosedDescriptorsTest : public StandardStreamsE2eTest,
                              public ::testing::WithParamInterface<ClosedCase> {};

// Started with standard descriptors closed: they are open on /dev/null, the
// serial device is none of them, and the line written when the display goes
// away reaches no instrument.
TEST_P(ClosedDescriptorsTest, TheyAreOpenOnDevNullAndTheDeviceIsNoneOfThem) {
  PseudoTerminal serial;
  ASSERT_EQ(fcntl(serial.master(), F_SETFL, O_NONBLOCK), 0);
  ProgramWindow window("spectro_com2", [&](const XServer&) {
    Launch launch{{SPECTRO_PROGRAM_DIR "/spectro_com2"}, {"SPECTRO_DEVICE=" + serial.slavePath()}};
    launch.closedDescriptors = GetParam().closed;
    return launch;
  });
  const std::map<int, std::string> open = OpenDescriptors(window.program().pid);
  for (const int fd : GetParam().closed) {
    ASSERT_TRUE(open.contains(fd)) << fd;
    EXPECT_EQ(open.at(fd), "/dev/null") << fd;
  }
  int device = -1;
  for (const auto& [fd, target] : open) {
    if (target == serial.slavePath()) device = fd;
  }
  EXPECT_GT(device, 2) << "the serial device's descriptor";

  EXPECT_EQ(window.LoseDisplay(), EXIT_AFTER_SHUTDOWN);
  std::string received;
  ReadAvailable(serial.master(), received);
  EXPECT_EQ(received, "") << "bytes sent to the instrument";
}

INSTANTIATE_TEST_SUITE_P(Starts, ClosedDescriptorsTest,
                         ::testing::Values(ClosedCase{"InputAndError", {0, 2}},
                                           ClosedCase{"AllThree", {0, 1, 2}},
                                           ClosedCase{"ErrorOnly", {2}}),
                         CaseName());

}  // namespace
}  // namespace spectro::test
