// The commands to the instrument from the real program, as the simulator
// receives them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/program.h"
#include "core/text_format.h"
#include "e2e/live_session.h"
#include "measure/spectrum_format.h"
#include "screen/layout.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"

namespace spectro::test {
namespace {

class LinkCommandsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();  // the panels' places and colours, for reading the screen
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }
};

TEST_F(LinkCommandsE2eTest, F9SendsTheSensitivity) {
  LiveSession session({"--rate", "0"});
  session.Keys({"F9"});
  session.Type("1.5");
  session.Keys({"Return"});
  EXPECT_TRUE(session.sim().WaitForLine("CMD_SET_SENSITIVITY 90 (1.50)", E2E_PATIENCE));
  EXPECT_TRUE(session.WaitForText(messageLine, "Sens =  1.50 10-4 m3/Bq/s"));
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

// F8 brings the simulator's stored spectrum into the program word for word:
// compared through the file F5 saves.
TEST_F(LinkCommandsE2eTest, F8ReadsTheStoredSpectrum) {
  ScratchDirectory files;
  SpectrumWords stored{};
  stored[EXPOSURE_WORD] = 3600;
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c) {
    stored[c] = static_cast<std::uint16_t>((c * 2654435761u) % 65535);  // every value but 65535
  }
  const std::string spc = files.File("stored.SPC");
  {
    const SpcBytes bytes = EncodeSpc(stored);
    std::ofstream out(spc, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  LiveSession session({"--rate", "0", "--spc", spc});
  session.Keys({"F8"});
  ASSERT_TRUE(session.sim().WaitForLine("CMD_READ_MEMORY start", E2E_PATIENCE));
  ASSERT_TRUE(session.WaitForText(messageLine, "RS-reading done"));
  const auto saved = session.SaveSpectrum("MEMORY");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, stored);
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

}  // namespace
}  // namespace spectro::test
