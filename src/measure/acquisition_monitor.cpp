#include "measure/acquisition_monitor.h"

#include "console/beep.h"
#include "console/console.h"
#include "console/framebuffer.h"
#include "core/acquisition_state.h"
#include "core/text_format.h"
#include "link/port_io.h"
#include "measure/live_measurement.h"
#include "measure/recovery_file.h"
#include "screen/layout.h"
#include "screen/plot.h"

namespace spectro {
namespace {

constexpr std::uint64_t kMillisPerSecond = 1000;

bool TargetReached(std::uint16_t exposure) {
  // The exposure word cannot count past 65535: a measurement without a target
  // ends there, as a target would end it.
  if (exposure == MAX_COUNT) return true;
  return exposureTarget > 0 && exposure >= static_cast<std::uint16_t>(exposureTarget);
}

// The read-out's terminator has come. A receive error of the read-out stays on
// the message line (shown now if it came with the last bytes), as the error of
// a measurement stays when it is stopped.
void CompleteReadout() {
  readoutMode = false;
  acquiring = false;
  Beep();
  ReleasePanel(readoutButton);
  if (lineError) {
    if (reportArmed) {
      ShowError("Data receiving error", messageLine);
      reportArmed = false;
    }
  } else {
    ShowText("RS-reading done", messageLine);
  }
  readoutDone = false;
}

// Adds every whole second that has passed since counting began and is not yet
// counted, one at a time, also those missed while another operation held the
// main flow. Returns true when the measurement ended at its target.
bool CountExposureSeconds() {
  // During a read-out spectrum[0] is the instrument's exposure word: no second
  // is added to it, and no target of an earlier measurement can end it.
  if (readoutMode) return false;
  const std::uint64_t elapsed = (MonotonicMilliseconds() - exposureClockStartMs) / kMillisPerSecond;
  while (exposureSecondsCounted < elapsed) {
    ++exposureSecondsCounted;
    const std::uint16_t exposure = AddExposureSecond();
    ShowText(LabelledNumber("Expos:", exposure, 6), exposField);
    if (TargetReached(exposure)) {
      ToggleMeasurement();
      return true;
    }
  }
  return false;
}

// The passes, until a key is waiting or the run has ended.
void RunPasses() {
  for (;;) {
    if (readoutMode && readoutDone) {
      CompleteReadout();
      return;
    }
    if (lineError && reportArmed) {
      ShowError("Data receiving error", messageLine);
      reportArmed = false;
    }
    if (KeyWaiting()) return;
    if (CountExposureSeconds()) return;
    if (KeyWaiting()) return;
    framebufferStamp = bytesDelivered;  // every byte so far is in this redraw
    RedrawSpectrum();
    KeepRecoveryFile();
    if (KeyWaiting()) return;
    if (countOverflow && reportArmed) {
      ShowError("Data overflow", messageLine);
      Beep();
      reportArmed = false;
    }
    if (KeyWaiting()) return;
  }
}

}  // namespace

void MonitorAcquisition() {
  if (!acquiring) return;
  RunPasses();
  KeepRecoveryFile();  // also when the run has just ended here
}

}  // namespace spectro
