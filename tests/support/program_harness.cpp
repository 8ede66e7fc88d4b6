#include "support/program_harness.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/beep.h"
#include "console/framebuffer.h"
#include "core/acquisition_state.h"
#include "core/program.h"
#include "link/headless/serial_script.h"
#include "link/sensitivity.h"
#include "link/serial_port.h"
#include "measure/recovery_file.h"
#include "screen/layout.h"

namespace spectro::test {

namespace {

// In-process runs keep their recovery files in a directory of their own, never
// in the user's, removed when the test program ends.
void UseScratchStateDirectory() {
  static std::string directory;
  if (!directory.empty()) return;
  char pattern[] = "/tmp/spectro-state-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  directory = pattern;
  setenv("XDG_STATE_HOME", directory.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(directory); });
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

}  // namespace spectro::test
