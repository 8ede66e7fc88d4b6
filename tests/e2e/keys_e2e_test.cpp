// Keys in the real window, under a private X server: Ctrl with [ \ ] 6 - gives
// the PC's codes 27 to 31 (Ctrl+[ is Esc), and a key held since another window
// had it is no key press for the program: spectro_com2 and spectro_com1 side by
// side, Esc held in the first until it ends, its auto-repeats then going to the
// second.
#include <gtest/gtest.h>

#include <string>

#include "e2e/held_key_check.h"
#include "e2e/program_window.h"
#include "program/program.h"
#include "screen/layout.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/pseudo_terminal.h"

namespace spectro::test {
namespace {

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

class HeldKeyTest : public KeysE2eTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(HeldKeyTest, EscHeldInOneWindowDoesNotEndTheNext) {
  ProgramWindow first({"SPECTRO_DEVICE=" + serial_.slavePath()});
  PseudoTerminal secondSerial;
  CheckHeldEscStaysWithItsWindow(
      first,
      [&](const XServer& /*x*/) {
        return Launch{{SPECTRO_PROGRAM_DIR "/spectro_com1"},
                      {"SPECTRO_DEVICE=" + secondSerial.slavePath()}};
      },
      "spectro_com1", GetParam().focus);
}

INSTANTIATE_TEST_SUITE_P(Focus, HeldKeyTest, ::testing::ValuesIn(FOCUS_CASES), CaseName());

}  // namespace
}  // namespace spectro::test
