// The real program in a real window, under a private X server: it opens its
// window, PrintScreen saves the very screen the headless run draws, Esc ends it;
// without a display it fails with one line on stderr and exit code 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/framebuffer.h"
#include "program/program.h"
#include "support/case_name.h"
#include "support/png_image.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_directory.h"
#include "support/x_server.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kProgram = SPECTRO_PROGRAM_DIR "/spectro_com2";
constexpr auto kPatience = 30s;

class WindowE2eTest : public ::testing::Test {
 protected:
  // The real program on the test's pseudo-terminal, in the test's directory.
  ChildProcess StartProgram(const XServer& x) const {
    SpawnOptions options;
    options.setEnv = {x.DisplayEnv(), "SPECTRO_DEVICE=" + serial_.slavePath(),
                      "XDG_STATE_HOME=" + workDir_.string(),
                      "XDG_RUNTIME_DIR=" + workDir_.string()};
    options.workingDirectory = workDir_.string();
    return Spawn({kProgram}, options);
  }

  std::vector<fs::path> Pictures() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(workDir_)) {
      if (entry.path().extension() == ".png") found.push_back(entry.path());
    }
    return found;
  }

  ScratchDirectory scratch_{"e2e"};
  const fs::path& workDir_ = scratch_.path();
  PseudoTerminal serial_;
};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

RgbImage HeadlessStartupScreen() {
  LoadProgram();
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  return FramebufferImage(framebuffer);
}

TEST_F(WindowE2eTest, WindowShowsTheStartupScreenAndEscEnds) {
  XServer x;
  ChildProcess program = StartProgram(x);

  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = FirstLine(XdoTool(x, {"search", "--onlyvisible", "--name", "spectro_com2"}));
        return !window.empty();
      },
      kPatience))
      << "no window appeared";
  XdoTool(x, {"windowfocus", "--sync", window});
  XdoTool(x, {"key", "Print"});
  ASSERT_TRUE(WaitFor([&] { return !Pictures().empty(); }, kPatience)) << "no picture saved";

  const auto picture = ReadPng(Pictures().front().string());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, SCREEN_WIDTH);
  EXPECT_EQ(picture->height, SCREEN_HEIGHT);
  EXPECT_EQ(CountDifferentPixels(*picture, HeadlessStartupScreen()), 0);

  XdoTool(x, {"key", "Escape"});
  const auto code = WaitExit(program, kPatience);
  if (!code) Stop(program);
  EXPECT_EQ(code, EXIT_AFTER_SHUTDOWN);
}

// Asked to end from outside, the program releases the port and the screen and
// ends as Esc would end it.
class QuitSignalTest : public WindowE2eTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignalTest, EndsWithCodeZero) {
  XServer x;
  ChildProcess program = StartProgram(x);
  ASSERT_TRUE(WaitFor(
      [&] {
        return !XdoTool(x, {"search", "--onlyvisible", "--name", "spectro_com2"}).empty();
      },
      kPatience));
  kill(program.pid, GetParam());
  const auto code = WaitExit(program, kPatience);
  if (!code) Stop(program);
  EXPECT_EQ(code, EXIT_AFTER_SHUTDOWN);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// What the program holds open, as /proc shows it: "/dev/pts/3", "socket:[...]".
std::vector<std::string> OpenFiles(pid_t pid) {
  std::vector<std::string> targets;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error) targets.push_back(target.string());
  }
  return targets;
}

bool CatchesSigterm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      return (caught >> (SIGTERM - 1) & 1) != 0;
    }
  }
  return false;
}

struct StartupMoment {
  const char* name;
  // Holds once the program has come to the moment the signal is to land in.
  bool (*reached)(pid_t pid, const std::string& serialPath);
};

// SIGTERM at each step of the start-up ends the program as Esc would: exit 0,
// not death by the signal.
class StartupSignalTest : public WindowE2eTest,
                          public ::testing::WithParamInterface<StartupMoment> {};

TEST_P(StartupSignalTest, EndsWithCodeZero) {
  XServer x;
  ChildProcess program = StartProgram(x);
  const std::string serialPath = serial_.slavePath();
  ASSERT_TRUE(WaitFor([&] { return GetParam().reached(program.pid, serialPath); }, kPatience));
  kill(program.pid, SIGTERM);
  const auto code = WaitExit(program, kPatience);
  if (!code) Stop(program);
  EXPECT_EQ(code, EXIT_AFTER_SHUTDOWN);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StartupSignalTest,
    ::testing::Values(
        StartupMoment{"AsSoonAsItIsCaught",
                      [](pid_t pid, const std::string&) { return CatchesSigterm(pid); }},
        // The device is open: the port's settling pause of 100 ms has begun.
        StartupMoment{"WhileThePortSettles",
                      [](pid_t pid, const std::string& serial) {
                        const auto files = OpenFiles(pid);
                        return std::find(files.begin(), files.end(), serial) != files.end();
                      }},
        // The connection to the X server is open: SDL is starting.
        StartupMoment{"WhileTheGraphicsStart",
                      [](pid_t pid, const std::string&) {
                        const auto files = OpenFiles(pid);
                        return std::any_of(files.begin(), files.end(), [](const std::string& f) {
                          return f.rfind("socket:", 0) == 0;
                        });
                      }}),
    CaseName());

TEST_F(WindowE2eTest, WithoutADisplayItEndsWithOneLineAndCodeOne) {
  SpawnOptions options;
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.setEnv = {"SPECTRO_DEVICE=" + serial_.slavePath()};
  options.workingDirectory = workDir_.string();
  options.captureOutput = true;
  ChildProcess program = Spawn({kProgram}, options);
  const std::string err = ReadAll(program.stderrFd);
  const std::string out = ReadAll(program.stdoutFd);
  const auto code = WaitExit(program, kPatience);
  if (!code) Stop(program);
  EXPECT_EQ(code, EXIT_GRAPHICS_FAILED);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "exactly one line: " << err;
  EXPECT_EQ(out, "");
  Stop(program);
}

}  // namespace
}  // namespace spectro::test
