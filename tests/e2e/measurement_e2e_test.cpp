// A live measurement with the real program against the instrument simulator:
// every event the simulator sends while counting is on is counted.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/live_session.h"
#include "files/spectrum_format.h"
#include "program/program.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"

namespace spectro::test {
namespace {

class MeasurementE2eTest : public ::testing::Test {
 protected:
  // The panels' places and colours, from a headless start-up.
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }
};

TEST_F(MeasurementE2eTest, EveryEventSentWhileCountingIsCounted) {
  constexpr int kEvents = 150;
  LiveSession session({"--hold", "--rate", "100", "--events", std::to_string(kEvents)});
  session.Keys({"F3"});
  session.Type("6");
  session.Keys({"Return"});
  ASSERT_TRUE(session.WaitForText(messageLine, "Exposition = 6 sec"));
  // Counting is on once the first second has been counted.
  ASSERT_TRUE(session.WaitForScreen([](const RgbImage& screen) {
    return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
  }));
  session.sim().Signal(SIGUSR1);  // the events start now, and take about 1.5 s
  ASSERT_TRUE(session.sim().WaitForLine("events sent: " + std::to_string(kEvents), E2E_PATIENCE));
  ASSERT_TRUE(session.WaitForText(messageLine, "Measurement terminated"));
  const auto screen = session.Screenshot();
  ASSERT_TRUE(screen.has_value());
  EXPECT_TRUE(PanelShows(*screen, sumField, LabelledNumber("Sum=", kEvents, 8)));
  // The end redraws the final spectrum, its exposure with it.
  EXPECT_TRUE(PanelShows(*screen, exposField, LabelledNumber("Expos=", 6, 6)));
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

// How the display goes away, and how the program's standard error is left then.
struct LostDisplayCase {
  const char* name;
  // The server hangs first, for seconds in which the program presents each
  // second counted without waiting for it, and is then killed; else it ends
  // while the program waits for the display's events.
  bool hungFirst;
  bool readerGone;  // a pipe whose reader has ended: `2>&1 | tee log` in a terminal that closed
  // The program is asked to end (SIGTERM) while the server hangs, and the
  // server is killed while the program's close of its window waits for it:
  // the shutdown of a session, where the program and its display end at once.
  bool whileEnding = false;
};

// Whether the main thread of `pid` waits in poll on one descriptor without a
// time-out, as Xlib waits for the X server's answer (the binding's own waits
// watch three descriptors).
bool WaitsForTheServer(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fds, count, timeout;
  if (!(in >> number >> fds >> count >> timeout) || count != "0x1") return false;
  const auto timeoutArgument = static_cast<std::int32_t>(std::stoull(timeout, nullptr, 16));
#ifdef SYS_poll
  if (number == SYS_poll) return timeoutArgument == -1;
#endif
  return number == SYS_ppoll && timeoutArgument == 0;  // no timespec
}

// How long a hung server is watched: the program presents twice meanwhile.
constexpr auto kHungSpan = std::chrono::milliseconds(2500);

class LostDisplayTest : public MeasurementE2eTest,
                        public ::testing::WithParamInterface<LostDisplayCase> {};

// The display goes away in the middle of a run (the X server ends, or hangs and
// is killed): the program ends through its release steps with 0, and the run
// is in the recovery file, every event in its channel; writing "the display
// connection was lost" to a standard error without reader (SIGPIPE) ends
// nothing.
TEST_P(LostDisplayTest, EndsTheProgramAndKeepsTheRun) {
  constexpr int kEvents = 150;
  ScratchDirectory files;
  const std::string histogram = files.File("histogram");
  LiveSession session(
      {"--hold", "--rate", "100", "--events", std::to_string(kEvents), "--histogram", histogram},
      [](const XServer&, const std::string& line) {
        Launch launch{{SPECTRO_PROGRAM_DIR "/spectro_com2"}, {"SPECTRO_DEVICE=" + line}};
        launch.captureOutput = GetParam().readerGone;
        return launch;
      },
      "spectro_com2");
  if (GetParam().readerGone) {
    close(session.program().stderrFd);
    session.program().stderrFd = -1;
  }
  ASSERT_TRUE(session.StartCountingWithoutTarget());
  session.sim().Signal(SIGUSR1);
  ASSERT_TRUE(session.sim().WaitForLine("events sent: " + std::to_string(kEvents), E2E_PATIENCE));
  ASSERT_TRUE(session.WaitForText(sumField, LabelledNumber("Sum=", kEvents, 8)));
  if (GetParam().hungFirst) {
    session.HangDisplay();
    // The next seconds' counts are presented, and no present waits for the
    // server: the program goes on as before.
    const auto until = std::chrono::steady_clock::now() + kHungSpan;
    while (std::chrono::steady_clock::now() < until) {
      ASSERT_FALSE(WaitsForTheServer(session.program().pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  if (GetParam().whileEnding) {
    session.HangDisplay();
    ASSERT_EQ(kill(session.program().pid, SIGTERM), 0);
    const auto until = std::chrono::steady_clock::now() + E2E_PATIENCE;
    while (!WaitsForTheServer(session.program().pid)) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the close never waited for the server";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  EXPECT_EQ(session.LoseDisplay(), EXIT_AFTER_SHUTDOWN) << "141: SIGPIPE, 66: ThreadSanitizer";
  const auto kept = ReadSpcFile(session.RecoveryFile());
  ASSERT_TRUE(kept.has_value()) << "no recovery file";
  session.sim().Stop();
  const auto sent = ReadHistogram(histogram);
  ASSERT_TRUE(sent.has_value());
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    ASSERT_EQ((*kept)[c], (*sent)[c]) << "channel " << c;
  EXPECT_GE((*kept)[EXPOSURE_WORD], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Display, LostDisplayTest,
    ::testing::Values(LostDisplayCase{"StandardErrorAsItWasGiven", false, false},
                      LostDisplayCase{"StandardErrorWithoutReader", false, true},
                      LostDisplayCase{"ServerHangsFirst", true, false},
                      LostDisplayCase{"WhileTheProgramEnds", false, false, true}),
    CaseName());

}  // namespace
}  // namespace spectro::test
