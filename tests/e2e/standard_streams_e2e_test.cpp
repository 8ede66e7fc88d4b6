// The real program started with its standard streams as an operator's PC may
// give them: a standard error whose reader has gone (a closed terminal behind
// `| tee log`), and standard descriptors closed. Neither may end the program or
// send its messages to the instrument.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/text_format.h"
#include "e2e/live_session.h"
#include "measure/spectrum_format.h"
#include "screen/layout.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/pseudo_terminal.h"
#include "support/sim_process.h"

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

// Started as `spectro_com2 2>&1 | tee log` in a terminal that then closes: the
// display goes away during a run, and the line that says so meets a pipe
// without a reader. The program still ends through its release steps, with 0,
// and keeps the run.
TEST_F(StandardStreamsE2eTest, AStandardErrorWithoutReaderEndsNothing) {
  constexpr int kEvents = 40;
  LiveSession session(
      {"--hold", "--rate", "100", "--events", std::to_string(kEvents)},
      [](const XServer&, const std::string& line) {
        Launch launch{{SPECTRO_PROGRAM_DIR "/spectro_com2"}, {"SPECTRO_DEVICE=" + line}};
        launch.captureOutput = true;
        return launch;
      },
      "spectro_com2");
  close(session.program().stderrFd);  // the reader has gone
  session.program().stderrFd = -1;
  session.Keys({"F3"});
  session.Type("0");
  session.Keys({"Return"});
  ASSERT_TRUE(session.WaitForText(messageLine, "Press F3 to stop"));
  ASSERT_TRUE(session.WaitForScreen([](const RgbImage& screen) {
    return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
  }));
  session.sim().Signal(SIGUSR1);
  ASSERT_TRUE(session.sim().WaitForLine("events sent: " + std::to_string(kEvents), E2E_PATIENCE));
  ASSERT_TRUE(session.WaitForText(sumField, LabelledNumber("Sum=", kEvents, 8)));

  EXPECT_EQ(session.LoseDisplay(), EXIT_AFTER_SHUTDOWN) << "141 is SIGPIPE";
  std::ifstream in(session.RecoveryFile(), std::ios::binary);
  SpcBytes bytes{};
  ASSERT_TRUE(
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
      << "no recovery file";
  std::uint32_t sum = 0;
  for (const std::uint16_t count : DecodeSpc(bytes))
    sum += count;
  EXPECT_GE(sum, static_cast<std::uint32_t>(kEvents)) << "every event, and the exposure";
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
