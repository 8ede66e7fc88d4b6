// Keys in the real window, under a private X server: Ctrl with [ \ ] 6 - gives
// the PC's codes 27 to 31 (Ctrl+[ is Esc), and a key held since another window
// had it is no key press for the program: spectro_com2 and spectro_com1 side by
// side, Esc held in the first until it ends, its auto-repeats then going to the
// second.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/program.h"
#include "e2e/key_presses.h"
#include "e2e/program_window.h"
#include "screen/layout.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/pseudo_terminal.h"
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

class KeysE2eTest : public ::testing::Test {
 protected:
  // The panels' places and colours, from a headless start-up.
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }

  PseudoTerminal serial_;
};

TEST_F(KeysE2eTest, CtrlLeftBracketEndsTheProgramAsEscDoes) {
  ProgramWindow program({"SPECTRO_DEVICE=" + serial_.slavePath()});
  program.Keys({"ctrl+bracketleft"});
  const auto code = WaitExit(program.program(), E2E_PATIENCE);
  EXPECT_EQ(code, EXIT_AFTER_SHUTDOWN);
}

// The line editor takes no control code, and Ctrl+- types no hyphen either.
TEST_F(KeysE2eTest, CtrlCodesTypeNothingIntoAFileName) {
  ProgramWindow program({"SPECTRO_DEVICE=" + serial_.slavePath()});
  program.Keys({"F4"});
  program.Type("A");
  program.Keys({"ctrl+backslash", "ctrl+bracketright", "ctrl+6", "ctrl+minus", "ctrl+shift+minus"});
  program.Type("B");
  program.Keys({"Return"});
  EXPECT_TRUE(program.WaitForError(messageLine, "File AB.SPC not found"));
}

struct FocusCase {
  const char* name;
  // After the first program has ended: the focus goes to the second as a window
  // manager would give it, or (without one) stays with the pointer, over it.
  bool windowManagerFocuses;
};

class HeldKeyTest : public KeysE2eTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(HeldKeyTest, EscHeldInOneWindowDoesNotEndTheNext) {
  ProgramWindow first({"SPECTRO_DEVICE=" + serial_.slavePath()});
  const XServer& x = first.x();

  PseudoTerminal secondSerial;
  ScratchDirectory secondDir("e2e");
  SpawnOptions options;
  options.setEnv = {x.DisplayEnv(), "SPECTRO_DEVICE=" + secondSerial.slavePath(),
                    "XDG_STATE_HOME=" + secondDir.File("state")};
  options.workingDirectory = secondDir.path().string();
  ChildProcess second = Spawn({SPECTRO_PROGRAM_DIR "/spectro_com1"}, options);
  std::string secondWindow;
  ASSERT_TRUE(WaitFor(
      [&] {
        secondWindow = XdoTool(x, {"search", "--onlyvisible", "--name", "spectro_com1"});
        secondWindow = secondWindow.substr(0, secondWindow.find('\n'));
        return !secondWindow.empty();
      },
      E2E_PATIENCE));
  KeyPresses presses(x, secondWindow, "Escape");

  // The pointer over both windows, the focus in the first; Esc held there.
  XdoTool(x, {"mousemove", "--sync", kOverBothX, kOverBothY});
  XdoTool(x, {"windowfocus", "--sync", first.window()});
  XdoTool(x, {"keydown", "Escape"});
  EXPECT_EQ(WaitExit(first.program(), E2E_PATIENCE), EXIT_AFTER_SHUTDOWN);
  if (GetParam().windowManagerFocuses) XdoTool(x, {"windowfocus", "--sync", secondWindow});
  // The key's auto-repeats reach the second window.
  std::optional<int> ended;
  const auto secondEnded = [&] {
    if (!ended) ended = WaitExit(second, 0ms);
    return ended.has_value();
  };
  WaitFor([&] { return presses.Count() >= 5 || secondEnded(); }, E2E_PATIENCE);
  XdoTool(x, {"keyup", "Escape"});
  ASSERT_FALSE(secondEnded()) << "the second program ended at the held Esc";
  ASSERT_GE(presses.Count(), 5) << "no auto-repeat came to the second window";

  // PrintScreen, after the repeats in the window's queue: once its picture is
  // there, the program has taken them all.
  const auto pictureSaved = [&] {
    for (const auto& entry : fs::directory_iterator(secondDir.path())) {
      if (entry.path().extension() == ".png") return true;
    }
    return false;
  };
  XdoTool(x, {"key", "Print"});
  WaitFor([&] { return secondEnded() || pictureSaved(); }, E2E_PATIENCE);
  EXPECT_FALSE(ended.has_value()) << "the second program ended at the held Esc";
  EXPECT_TRUE(pictureSaved());

  // A press of its own ends it.
  XdoTool(x, {"key", "Escape"});
  if (!ended) ended = WaitExit(second, E2E_PATIENCE);
  if (!ended) Stop(second);
  EXPECT_EQ(ended, EXIT_AFTER_SHUTDOWN);
}

INSTANTIATE_TEST_SUITE_P(Focus, HeldKeyTest,
                         ::testing::Values(FocusCase{"GivenByAWindowManager", true},
                                           FocusCase{"FollowingThePointer", false}),
                         CaseName());

}  // namespace
}  // namespace spectro::test
