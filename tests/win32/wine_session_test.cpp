// The Windows session ending under the real spectro_com2.exe, in its window on
// a private X server, against the instrument simulator on COM2: during a
// measurement, session_end.exe (a Windows program of the Windows build, which
// started spectro_com2.exe) sends its window the messages Windows sends at a
// logoff. A cancelled end changes nothing; the end keeps the run in the
// recovery file before the window answers, so that the process may be ended
// at once, and a process that lives on ends with 0.
// Wine runs only through scripts/wine-run.sh, inside unshare -m with a /dev
// that holds none of the host's serial devices.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/live_session.h"
#include "files/spectrum_format.h"
#include "program/program.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "win32/wine_program.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

struct SessionEndCase {
  const char* name;
  const char* mode;  // session_end.exe's: "ends" or "lives-on"
  const char* end;   // its line for the end of the process
};

// session_end.exe under the Wine runner, with COM2 on the simulator's line.
Launcher SessionEndLaunch(const std::string& mode) {
  return [mode](const XServer& x, const std::string& line) {
    Launch launch{WineRunner(line, x.display()), {}};
    launch.argv.insert(launch.argv.end(), {WindowsProgram("session_end.exe"), mode});
    return launch;
  };
}

class WineSessionEndTest : public ::testing::TestWithParam<SessionEndCase> {
 protected:
  // The panels' places and colours, for reading the screen, from a headless run.
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }
};

TEST_P(WineSessionEndTest, TheRunIsKeptBeforeTheWindowAnswers) {
  constexpr int kEvents = 120;
  ScratchDirectory files;
  const std::string histogram = files.File("sent");
  LiveSession session({"--hold", "--rate", "100", "--events", std::to_string(kEvents), "--seed",
                       "5", "--histogram", histogram},
                      SessionEndLaunch(GetParam().mode), WINDOWS_WINDOW_NAME);
  ASSERT_TRUE(session.StartCountingWithoutTarget());
  session.sim().Signal(SIGUSR1);  // the events start now
  ASSERT_TRUE(session.sim().WaitForLine("events sent: " + std::to_string(kEvents), E2E_PATIENCE));
  ASSERT_TRUE(session.WaitForScreen([](const RgbImage& screen) {
    return PanelShows(screen, sumField, LabelledNumber("Sum=", kEvents, 8));
  })) << "every event counted before the session ends";

  const fs::path dir = session.directory();
  WriteBytes(dir / "end-session", "");
  const std::optional<int> code = WaitExit(session.program(), E2E_PATIENCE);
  const std::string report = ReadBytes(dir / "session-end.txt");
  ASSERT_EQ(code, 0) << report;
  EXPECT_EQ(report, std::string("query 1\n"
                                "cancelled: running\n"
                                "cancelled: none\n") +
                        GetParam().end + "\nrecovered\n");

  const std::string recovered = ReadBytes(dir / "recovered.SPC");
  ASSERT_EQ(recovered.size(), SPC_FILE_BYTES);
  SpcBytes raw{};
  std::copy(recovered.begin(), recovered.end(), raw.begin());
  const SpectrumWords words = DecodeSpc(raw);
  EXPECT_GE(words[EXPOSURE_WORD], 1);
  session.sim().Stop();  // writes the histogram
  const auto sent = ReadHistogram(histogram);
  ASSERT_TRUE(sent.has_value());
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    EXPECT_EQ(words[c], (*sent)[c]) << "channel " << c;
}

INSTANTIATE_TEST_SUITE_P(Ends, WineSessionEndTest,
                         ::testing::Values(SessionEndCase{"ProcessEndedAtTheAnswer", "ends",
                                                          "ended"},
                                           SessionEndCase{"ProcessLivesOn", "lives-on", "exit 0"}),
                         CaseName());

}  // namespace
}  // namespace spectro::test
