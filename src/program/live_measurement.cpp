#include "program/live_measurement.h"

#include "console/beep.h"
#include "console/console.h"
#include "port/serial_port.h"
#include "program/exposure_clock.h"
#include "program/live_snapshot_keeper.h"
#include "screen/layout.h"
#include "screen/line_editor.h"
#include "screen/plot.h"
#include "state/acquisition_state.h"
#include "state/text_format.h"

namespace spectro {
namespace {

constexpr std::int16_t kExposureDigits = 4;
constexpr int kClockPollMs = 2;

void StopMeasurement() {
  CatchUpExposure();   // the seconds up to the stop, also those a prompt held back
  TakeWaitingBytes();  // the bytes that came before the stop belong to the run
  acquiring = false;   // from here on no byte is counted
  RedrawSpectrum();    // the final spectrum, with what came since the monitor's last pass
  Beep();
  ReleasePanel(measButton);
  // An error message of the run stays on the message line.
  if (!lineError && !countOverflow) ShowText("Measurement terminated", messageLine);
}

// Waits for the next change of the clock's seconds, so that counting begins on
// a second's boundary; checks no key.
void WaitForNextSecond() {
  lastSecond = static_cast<std::uint16_t>(ClockSeconds());
  for (;;) {
    const auto now = static_cast<std::uint16_t>(ClockSeconds());
    if (now != lastSecond) {
      lastSecond = now;
      return;
    }
    Pause(kClockPollMs);
  }
}

void StartMeasurement() {
  ClearSpectrum();
  zoom = 1;
  RedrawSpectrum();
  EditLine("Enter exposition:", digitChars, kExposureDigits, messageLine);
  exposureTarget = ExposureFromText(messageLine.input);
  if (exposureTarget == 0) {
    ShowText("Press F3 to stop", messageLine);
  } else {
    ShowText(LabelledNumber("Exposition = ", exposureTarget, 0) + " sec", messageLine);
  }
  countOverflow = false;
  PressPanel(measButton);
  WaitForNextSecond();
  StartExposureClock();
  ForgetLineErrors();  // errors seen before counting began, unless the line is down
  NoteRunStart();
  reportArmed = true;
  acquiring = true;  // last: counting starts here
}

}  // namespace

std::int16_t ExposureFromText(const ShortString& text) {
  if (text.empty()) return 0;
  int value = 0;
  for (char c : text.view()) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > INT16_MAX) return 0;
  }
  return static_cast<std::int16_t>(value);
}

void ToggleMeasurement() {
  if (acquiring) {
    StopMeasurement();
  } else {
    StartMeasurement();
  }
}

}  // namespace spectro
