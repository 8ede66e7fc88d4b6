// Which key presses are the window's: a press counts only while the window
// holds the focus, and never for a key that was held before the focus came.
#include "console/window/key_focus.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "support/case_name.h"

namespace spectro {
namespace {

constexpr std::size_t kEsc = 9;  // the X key code of Esc, say
constexpr std::size_t kF3 = 69;

enum class Step { FocusCameEscHeld, FocusCameNothingHeld, FocusWent, Press, Repeat, Release };

struct Action {
  Step step;
  std::size_t key = kEsc;
  bool taken = false;  // with Press and Repeat: whether the window takes it
};

struct FocusCase {
  const char* name;
  std::vector<Action> actions;
};

class KeyFocusTest : public ::testing::TestWithParam<FocusCase> {};

TEST_P(KeyFocusTest, TakesOnlyPressesItSaw) {
  KeyFocus focus;
  HeldKeys escHeld;
  escHeld[kEsc] = true;
  std::size_t index = 0;
  for (const Action& action : GetParam().actions) {
    switch (action.step) {
      case Step::FocusCameEscHeld:
        FocusCame(focus, escHeld);
        break;
      case Step::FocusCameNothingHeld:
        FocusCame(focus, {});
        break;
      case Step::FocusWent:
        FocusWent(focus);
        break;
      case Step::Press:
      case Step::Repeat:
        EXPECT_EQ(TakeKeyPress(focus, action.key, action.step == Step::Repeat), action.taken)
            << "action " << index;
        break;
      case Step::Release:
        KeyReleased(focus, action.key);
        break;
    }
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyFocusTest,
    ::testing::Values(
        FocusCase{"NoFocusYet", {{Step::Press, kEsc, false}}},
        FocusCase{"PressAndRepeatsWithTheFocus",
                  {{Step::FocusCameNothingHeld},
                   {Step::Press, kEsc, true},
                   {Step::Repeat, kEsc, true},
                   {Step::Release},
                   {Step::Press, kEsc, true}}},
        // The other window closed at this Esc; its repeats come here as fresh presses.
        FocusCase{"KeyHeldAsTheFocusCameIsAnothers",
                  {{Step::FocusCameEscHeld},
                   {Step::Press, kEsc, false},
                   {Step::Press, kEsc, false},
                   {Step::Press, kF3, true},
                   {Step::Release},
                   {Step::Press, kEsc, true}}},
        FocusCase{"RepeatOfAPressNeverSeenIsAnothers",
                  {{Step::FocusCameNothingHeld},
                   {Step::Repeat, kEsc, false},
                   {Step::Repeat, kEsc, false},
                   {Step::Release},
                   {Step::Press, kEsc, true}}},
        // Without the focus nothing counts, and a key pressed then stays another's
        // after the focus comes.
        FocusCase{"PressWithoutTheFocusStaysAnothers",
                  {{Step::FocusCameNothingHeld},
                   {Step::FocusWent},
                   {Step::Press, kEsc, false},
                   {Step::Press, kF3, false},
                   {Step::FocusCameEscHeld},
                   {Step::Press, kEsc, false},
                   {Step::Press, kF3, true}}},
        // A key held across a loss of the focus is another's once the focus is back;
        // one released elsewhere meanwhile is free again.
        FocusCase{"FocusBackTellsWhatIsHeld",
                  {{Step::FocusCameNothingHeld},
                   {Step::Press, kF3, true},
                   {Step::FocusWent},
                   {Step::FocusCameEscHeld},
                   {Step::Press, kF3, true},
                   {Step::Press, kEsc, false}}},
        FocusCase{"KeysBeyondTheTableFollowTheFocus",
                  {{Step::Press, KEY_FOCUS_KEYS, false},
                   {Step::FocusCameNothingHeld},
                   {Step::Repeat, KEY_FOCUS_KEYS, true}}}),
    CaseName());

}  // namespace
}  // namespace spectro
