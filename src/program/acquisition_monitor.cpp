#include "program/acquisition_monitor.h"

#include <algorithm>
#include <cstdint>

#include "console/beep.h"
#include "console/console.h"
#include "program/exposure_clock.h"
#include "program/live_measurement.h"
#include "program/live_snapshot_keeper.h"
#include "program/recovery_file.h"
#include "screen/layout.h"
#include "screen/plot.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"

namespace spectro {
namespace {

bool TargetReached(std::uint16_t exposure) {
  // The exposure word cannot count past 65535: a measurement without a target
  // ends there, as a target would end it.
  if (exposure == MAX_COUNT) return true;
  return exposureTarget > 0 && exposure >= static_cast<std::uint16_t>(exposureTarget);
}

// The read-out's terminator has come. A receive error of the read-out is what
// the read-out ends with: it is shown again, since another message (a save, the
// sensitivity's confirmation) may have covered it since, and its beep is the
// end's one beep.
void CompleteReadout() {
  readoutMode = false;
  acquiring = false;
  RedrawSpectrum();  // the words that came since the last pass, the terminator's with them
  const bool failed = lineError;
  if (!failed) Beep();
  ReleasePanel(readoutButton);
  if (failed) {
    ShowError("Data receiving error", messageLine);
    reportArmed = false;
  } else {
    ShowText("RS-reading done", messageLine);
  }
  readoutDone = false;
}

// Brings the exposure up to date, also with the seconds missed while another
// operation held the main flow, and ends a live measurement whose target is
// reached (a save may have brought it there, or a load). Returns true when the
// measurement ended.
bool CountExposureSeconds() {
  // No target of an earlier measurement can end a read-out.
  if (readoutMode) return false;
  CatchUpExposure();
  if (!TargetReached(spectrum[EXPOSURE_WORD].load())) return false;
  ToggleMeasurement();
  return true;
}

// The second at which a live measurement reaches its target: it ends then, to
// the millisecond, so that it gathers counts for no longer than its exposure
// says. UINT64_MAX when the next second does not end it.
std::uint64_t EndingSecondMs() {
  const std::uint16_t exposure = spectrum[EXPOSURE_WORD].load();
  if (exposure == MAX_COUNT) return UINT64_MAX;
  const bool ends = TargetReached(static_cast<std::uint16_t>(exposure + 1));
  return ends ? NextExposureSecondMs() : UINT64_MAX;
}

// When a pass has something to do that no news brings and that may wait for
// the next frame: the next exposure second shown, the next write of the
// recovery file, a live snapshot held back.
std::uint64_t NextFrameDeadlineMs() {
  const std::uint64_t snapshotDue = LiveSnapshotDueMs().value_or(UINT64_MAX);
  return std::min({NextExposureSecondMs(), NextRecoveryWriteMs(), snapshotDue});
}

// The passes, until a key is waiting or the run has ended. Between two passes
// the main flow waits for news (a received byte, the device lost), a key or
// the next deadline, so that a pass runs only when there is something to show.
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
    // The pass's drawing (the second counted, an error shown, the plot) goes
    // into one present, as its frame comes, and before the files are written:
    // a write never delays the screen.
    ShowChanges();
    if (KeyWaiting()) return;
    KeepRecoveryFile();
    KeepLiveSnapshot();
    if (KeyWaiting()) return;
    if (countOverflow && reportArmed) {
      ShowError("Data overflow", messageLine);
      Beep();
      reportArmed = false;
    }
    if (KeyWaiting()) return;
    WaitForNews(EndingSecondMs(), NextFrameDeadlineMs());
  }
}

}  // namespace

void MonitorAcquisition() {
  if (!acquiring) return;
  RunPasses();
  KeepRecoveryFile();  // also when the run has just ended here
}

}  // namespace spectro
