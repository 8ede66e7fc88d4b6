// The commands to the instrument from the real program, as the simulator
// receives them.
#include <gtest/gtest.h>

#include "e2e/link_command_checks.h"
#include "support/program_harness.h"

namespace spectro::test {
namespace {

constexpr const char* kProgram = SPECTRO_PROGRAM_DIR "/spectro_com2";

class LinkCommandsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();  // the panels' places and colours, for reading the screen
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }
};

TEST_F(LinkCommandsE2eTest, F9SendsTheSensitivity) {
  CheckF9SendsTheSensitivity(NativeLaunch(kProgram), "spectro_com2");
}

TEST_F(LinkCommandsE2eTest, F8ReadsTheStoredSpectrum) {
  CheckF8ReadsTheStoredSpectrum(NativeLaunch(kProgram), "spectro_com2");
}

}  // namespace
}  // namespace spectro::test
