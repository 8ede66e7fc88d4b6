// A seeded operator for the whole program, run in-process on the headless
// console's virtual time: keys, entries typed into the prompts (Esc among
// them, which a prompt refuses), the instrument's event bytes and line errors,
// gaps of time (also long ones while a prompt is open, past a target) and
// stalls of the whole process. It chooses each step from what the screen
// shows when the program looks for a key, and before every key that follows a
// quiet while it compares the screen with the state (support/screen_check.h).
//
// The steps played are kept, so that the same steps can be played again, some
// left out: a step typed into a prompt is then skipped when no prompt is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/headless/headless_console.h"

namespace spectro::test {

struct Step {
  std::uint8_t scanCode = 0;     // an extended key, or 0 for `character`
  std::uint8_t character = 0;    // a key character (typed, Enter, Esc, Backspace)
  bool intoPrompt = false;       // meant for an open prompt; skipped when none is
  headless::Millis gapMs = 0;    // from when the program looked for a key to this key
  std::uint16_t rate = 0;        // event bytes a second during the gap, until a quiet end
  std::uint32_t seed = 0;        // of the events' values, the line error, the answer
  bool lineError = false;        // one of the events comes with a receive error
  bool flood = false;            // 65,600 events of one value at once: a channel overflows
  bool answer = false;           // the instrument answers F8's command with a whole spectrum
  headless::Millis stallMs = 0;  // the process stops this long in the middle of the gap
};

// One line for a listing of the steps.
std::string DescribeStep(const Step& step);

struct PlayResult {
  std::vector<Step> played;  // in order; a failed run ends with the step before whose key it failed
  std::string disagreement;  // empty when the screen showed the state at every look
  headless::Millis failedAtMs = 0;
  bool lastLook = false;  // the steps had all been played: a look 2 s after the last
};

// The poll step of a seed's runs, 1 to 9 ms, so that seeds meet the clock's
// seconds at different phases of the monitor's pass.
headless::Millis PollStepOf(std::uint32_t seed);

// Loads the program in a fresh working directory and plays `count` steps
// drawn from `seed`.
PlayResult PlayRandom(std::uint32_t seed, std::size_t count);
// The same with the given steps, on the poll step of `seed`.
PlayResult Replay(std::uint32_t seed, const std::vector<Step>& steps);

}  // namespace spectro::test
