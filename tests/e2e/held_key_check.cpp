#include "e2e/held_key_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "e2e/key_presses.h"
#include "program/program.h"
#include "support/process.h"
#include "support/scratch_directory.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A point over both windows, near the middle of the X server's screen (1280 x
// 1024). Not the middle itself, where the pointer starts: xdotool's
// "mousemove --sync" would wait for a move that never comes.
const std::string kOverBothX = "600";
const std::string kOverBothY = "500";
constexpr int kRepeats = 5;

bool HasPicture(const fs::path& directory) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().extension() == ".png") return true;
  }
  return false;
}

}  // namespace

void CheckHeldEscStaysWithItsWindow(ProgramWindow& first, const WindowLauncher& second,
                                    const std::string& secondName, FocusAfterClose focus) {
  const XServer& x = first.x();
  ScratchDirectory secondDir("e2e");
  const Launch launch = second(x);
  SpawnOptions options;
  options.setEnv = {x.DisplayEnv(), "XDG_STATE_HOME=" + secondDir.File("state"),
                    "XDG_RUNTIME_DIR=" + secondDir.path().string()};
  options.setEnv.insert(options.setEnv.end(), launch.env.begin(), launch.env.end());
  options.workingDirectory = secondDir.path().string();
  ChildProcess program = Spawn(launch.argv, options);
  std::string window;
  const bool appeared = WaitFor(
      [&] {
        window = XdoTool(x, {"search", "--onlyvisible", "--name", secondName});
        window = window.substr(0, window.find('\n'));
        return !window.empty();
      },
      E2E_PATIENCE);
  if (!appeared) Stop(program);
  ASSERT_TRUE(appeared) << "the second window did not appear";
  KeyPresses presses(x, window, "Escape");

  // The pointer over both windows, the focus in the first; Esc held there.
  XdoTool(x, {"mousemove", "--sync", kOverBothX, kOverBothY});
  XdoTool(x, {"windowfocus", "--sync", first.window()});
  XdoTool(x, {"keydown", "Escape"});
  EXPECT_EQ(WaitExit(first.program(), E2E_PATIENCE), EXIT_AFTER_SHUTDOWN);
  if (focus == FocusAfterClose::GivenByAWindowManager) {
    XdoTool(x, {"windowfocus", "--sync", window});
  }
  std::optional<int> ended;
  const auto secondEnded = [&] {
    if (!ended) ended = WaitExit(program, 0ms);
    return ended.has_value();
  };
  WaitFor([&] { return presses.Count() >= kRepeats || secondEnded(); }, E2E_PATIENCE);
  XdoTool(x, {"keyup", "Escape"});
  EXPECT_GE(presses.Count(), kRepeats) << "the repeats did not come to the second window";

  // PrintScreen after the repeats: once its picture is there, the program has
  // taken them all.
  XdoTool(x, {"key", "Print"});
  WaitFor([&] { return secondEnded() || HasPicture(secondDir.path()); }, E2E_PATIENCE);
  EXPECT_FALSE(ended.has_value()) << "the second program ended at the held Esc";
  EXPECT_TRUE(HasPicture(secondDir.path()));

  // A press of its own ends it.
  XdoTool(x, {"key", "Escape"});
  if (!ended) ended = WaitExit(program, E2E_PATIENCE);
  if (!ended) Stop(program);
  EXPECT_EQ(ended, EXIT_AFTER_SHUTDOWN);
}

}  // namespace spectro::test
