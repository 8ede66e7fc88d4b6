// The commands to the instrument from the real program, as the simulator
// receives them.
#include <gtest/gtest.h>

#include "core/program.h"
#include "core/text_format.h"
#include "e2e/live_session.h"
#include "screen/layout.h"
#include "support/program_harness.h"

namespace spectro::test {
namespace {

class LinkCommandsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();  // the panels' places and colours, for reading the screen
    ASSERT_EQ(RunLoadedProgram(), kStoppedByScript);
  }
};

TEST_F(LinkCommandsE2eTest, F9SendsTheSensitivity) {
  LiveSession session({"--rate", "0"});
  session.Keys({"F9"});
  session.Type("1.5");
  session.Keys({"Return"});
  EXPECT_TRUE(session.sim().WaitForLine("CMD_SET_SENSITIVITY 90 (1.50)", kE2ePatience));
  EXPECT_TRUE(session.WaitForText(messageLine, "Sens =  1.50 10-4 m3/Bq/s"));
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

}  // namespace
}  // namespace spectro::test
