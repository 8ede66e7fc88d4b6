#include "support/program_harness.h"

#include "console/beep.h"
#include "console/framebuffer.h"
#include "core/acquisition_state.h"
#include "core/program.h"
#include "link/headless/serial_script.h"
#include "link/sensitivity.h"
#include "link/serial_port.h"
#include "screen/layout.h"

namespace spectro::test {

void LoadProgram() {
  ZeroProgramState();
  ZeroPanels();
  ResetFramebuffer();
  solidPattern = {};
  headless::ResetConsole();
  ResetSerialPort();
  sensValue = 0.0;
  headless::ResetSerialScript();
}

int RunLoadedProgram() {
  try {
    return RunProgram();
  } catch (const headless::Stopped&) {
    return kStoppedByScript;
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
