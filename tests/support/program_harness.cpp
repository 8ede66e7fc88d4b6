#include "support/program_harness.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/beep.h"
#include "console/framebuffer.h"
#include "port/headless/serial_script.h"
#include "port/serial_port.h"
#include "program/live_snapshot_keeper.h"
#include "program/program.h"
#include "program/recovery_file.h"
#include "program/sensitivity.h"
#include "screen/layout.h"
#include "screen/line_editor.h"
#include "state/acquisition_state.h"
#include "support/scratch_directory.h"
#include "support/test_environment.h"

namespace spectro::test {

namespace {

// In-process runs keep their recovery files and live snapshots in directories
// of their own, never in the user's, removed when the test program ends.
// Pointed at once, so that a test may point XDG_STATE_HOME and XDG_RUNTIME_DIR
// (LOCALAPPDATA) elsewhere for the runs it makes.
void UseScratchStateDirectory() {
  static const ScratchDirectory directory("state");
  static const ScratchDirectory runtime("runtime");
  static const bool pointed =
      SetEnvironmentVariable(RecoveryBaseVariable(), directory.path().string()) &&
      (std::string(LiveSnapshotBaseVariable()) == RecoveryBaseVariable() ||
       SetEnvironmentVariable(LiveSnapshotBaseVariable(), runtime.path().string()));
  static_cast<void>(pointed);
}

}  // namespace

void LoadProgram() {
  UseScratchStateDirectory();
  ZeroProgramState();
  ZeroPanels();
  ResetFramebuffer();
  solidPattern = {};
  headless::ResetConsole();
  ResetSerialPort();
  sensValue = 0.0;
  ResetRecoveryFile();
  ResetLiveSnapshot();
  lineEditorIdleTask = nullptr;
  headless::ResetSerialScript();
}

int RunLoadedProgram() {
  try {
    return RunProgram();
  } catch (const headless::Stopped&) {
    return STOPPED_BY_SCRIPT;
  }
}

int CountBeeps() {
  int beeps = 0;
  for (const auto& tone : headless::Tones()) {
    if (tone.hertz == BEEP_HERTZ && tone.lengthMs == BEEP_MILLISECONDS) ++beeps;
  }
  return beeps;
}

void ScheduleUntimedMeasurement(headless::Millis atMs) {
  headless::ScheduleExtendedKey(atMs, SCAN_F3);
  headless::ScheduleKey(atMs + 250, '0');
  headless::ScheduleKey(atMs + 500, KEY_ENTER);
}

}  // namespace spectro::test
