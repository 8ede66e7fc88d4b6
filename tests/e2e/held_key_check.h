// Two programs side by side on one X server, Esc held in the first until it
// ends: its auto-repeats then go to the second window, which must take none
// of them, for any way of starting the programs (the Linux ones, the Windows
// ones under Wine). gtest failures are reported in the calling test.
#pragma once

#include <array>
#include <string>

#include "e2e/program_window.h"

namespace spectro::test {

// How the focus moves once the first window has closed.
enum class FocusAfterClose {
  GivenByAWindowManager,  // to the second window, as a window manager would give it
  FollowingThePointer,    // without one: the keys go to the window under the pointer
};

// Both, named, for parameterised tests (CaseName).
struct FocusCase {
  const char* name;
  FocusAfterClose focus;
};
inline constexpr std::array<FocusCase, 2> FOCUS_CASES = {{
    {"GivenByAWindowManager", FocusAfterClose::GivenByAWindowManager},
    {"FollowingThePointer", FocusAfterClose::FollowingThePointer},
}};

// `first` runs, its window on top of nothing yet; `second` starts the second
// program on first's X server (in a fresh directory), its window named
// `secondName`. Checks that first ends at the held Esc with 0, that the
// repeats reach the second window, that the second program is still running
// once it has taken them (PrintScreen after them saves its picture), and that
// a press of its own then ends it with 0.
void CheckHeldEscStaysWithItsWindow(ProgramWindow& first, const WindowLauncher& second,
                                    const std::string& secondName, FocusAfterClose focus);

}  // namespace spectro::test
