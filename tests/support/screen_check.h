// Whether the screen of the running program shows the state it stands for:
// the readouts, the exposure, every bar and marker line, the buttons. Read
// from the framebuffer (support/screen_reading.h), compared with the shared
// state at that moment. Main thread, in-process runs on the headless console.
#pragma once

#include <cstdint>
#include <string>

#include "screen/panel.h"

namespace spectro::test {

// Which prompt of the line editor the message line shows.
enum class Prompt { None, Exposure, FileName, Sensitivity };
Prompt PromptOnScreen();

// What the check cannot tell from the state alone.
struct ScreenContext {
  Prompt prompt = Prompt::None;
  // The button of the operation whose prompt is open (F4 to F7, F9).
  const Panel* promptButton = nullptr;
  // A read-out was started over a live measurement, whose button then stays
  // pressed after the measurement is gone, until F3 releases it.
  bool measurementButtonLeftPressed = false;
};

// The exposure field shows `exposure`, with the monitor's label for a
// counted second ("Expos:") or the readouts' own ("Expos=").
bool ExposureShown(std::uint16_t exposure);

// What disagrees, one line each; empty when the screen shows the state.
//
// Where the state changes without a redraw by design, the check does not
// look: the counts (and a read-out's exposure word) while a prompt holds the
// main flow during a run, everything the receive path writes in a read-out
// that F3 has left without its monitor. It expects the counts of the last
// redraw to be the counts now, so it is to be made when no byte has come
// for a while before it.
std::string ScreenDisagreement(const ScreenContext& context);

}  // namespace spectro::test
