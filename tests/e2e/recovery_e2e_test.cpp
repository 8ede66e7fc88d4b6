// The recovery files of the real programs against the instrument simulator:
// two programs on two ports side by side each keep their own run, and a second
// program refused the port leaves the first one's file alone.
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/live_session.h"
#include "files/spectrum_format.h"
#include "program/program.h"
#include "program/recovery_file.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/file_bytes.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"

namespace spectro::test {
namespace {

class RecoveryE2eTest : public ::testing::Test {
 protected:
  // The panels' places and colours, from a headless start-up.
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }

  ScratchDirectory files_;
  const std::string state_ = "XDG_STATE_HOME=" + files_.File("state");
};

// spectro_com2 and spectro_com1 measure side by side, each on its own line,
// with one state directory; the display goes away under both, and both runs
// are kept, each in its port's file with every event of its own simulator.
TEST_F(RecoveryE2eTest, TwoProgramsOnTwoPortsKeepTwoRuns) {
  constexpr std::array<int, 2> kEvents = {120, 80};
  const std::array<std::string, 2> programs = {SPECTRO_PROGRAM_DIR "/spectro_com2",
                                               SPECTRO_PROGRAM_DIR "/spectro_com1"};
  std::array<std::unique_ptr<LiveSession>, 2> sessions;
  std::array<std::string, 2> histograms;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    histograms[i] = files_.File("histogram" + std::to_string(i));
    sessions[i] = std::make_unique<LiveSession>(
        std::vector<std::string>{"--hold", "--rate", "100", "--events", std::to_string(kEvents[i]),
                                 "--histogram", histograms[i]},
        std::vector<std::string>{state_}, programs[i]);
    ASSERT_TRUE(sessions[i]->StartCountingWithoutTarget()) << programs[i];
  }
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    sessions[i]->sim().Signal(SIGUSR1);
  }
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    ASSERT_TRUE(
        sessions[i]->sim().WaitForLine("events sent: " + std::to_string(kEvents[i]), E2E_PATIENCE));
    ASSERT_TRUE(sessions[i]->WaitForText(sumField, LabelledNumber("Sum=", kEvents[i], 8)));
  }
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    EXPECT_EQ(sessions[i]->LoseDisplay(), EXIT_AFTER_SHUTDOWN) << programs[i];
  }
  ASSERT_NE(sessions[0]->RecoveryFile(), sessions[1]->RecoveryFile());
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const auto kept = ReadSpcFile(sessions[i]->RecoveryFile());
    ASSERT_TRUE(kept.has_value()) << "no recovery file " << sessions[i]->RecoveryFile();
    sessions[i]->sim().Stop();
    const auto sent = ReadHistogram(histograms[i]);
    ASSERT_TRUE(sent.has_value());
    for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
      ASSERT_EQ((*kept)[c], (*sent)[c]) << programs[i] << ", channel " << c;
  }
}

// A run ends in the first program, which keeps it in its port's file. A second
// program started on the same line is refused the port; a run in it, ended by
// Esc, leaves the first program's file as it was, and it says why.
TEST_F(RecoveryE2eTest, AProgramRefusedThePortLeavesTheFileAlone) {
  constexpr int kEvents = 60;
  LiveSession first({"--hold", "--rate", "100", "--events", std::to_string(kEvents)}, {state_});
  ASSERT_TRUE(first.StartCountingWithoutTarget());
  first.sim().Signal(SIGUSR1);
  ASSERT_TRUE(first.sim().WaitForLine("events sent: " + std::to_string(kEvents), E2E_PATIENCE));
  ASSERT_TRUE(first.WaitForText(sumField, LabelledNumber("Sum=", kEvents, 8)));
  first.Keys({"F3"});
  ASSERT_TRUE(first.WaitForText(messageLine, "Measurement terminated"));
  const auto kept = ReadSpcFile(first.RecoveryFile());
  ASSERT_TRUE(kept.has_value());

  const std::string device = "SPECTRO_DEVICE=" + first.sim().path();
  ProgramWindow second("spectro_com2", [&](const XServer&) {
    Launch launch{{SPECTRO_PROGRAM_DIR "/spectro_com2"}, {state_, device}};
    launch.captureOutput = true;
    return launch;
  });
  ASSERT_EQ(second.RecoveryFile(), first.RecoveryFile());
  ASSERT_TRUE(second.WaitForError(messageLine, "rs232 open error"));
  second.Keys({"F3"});
  second.Type("0");
  second.Keys({"Return"});
  ASSERT_TRUE(second.WaitForError(messageLine, "Data receiving error"));
  EXPECT_EQ(second.End(), EXIT_AFTER_SHUTDOWN);
  const std::string err = ReadAll(second.program().stderrFd);
  EXPECT_EQ(ReadSpcFile(first.RecoveryFile()), kept) << "the first program's run";
  EXPECT_TRUE(HasLine(err, "cannot keep the recovery file: " + first.RecoveryFile() +
                               " belongs to the program that holds " + first.sim().path()))
      << err;
  EXPECT_EQ(first.End(), EXIT_AFTER_SHUTDOWN);
}

}  // namespace
}  // namespace spectro::test
