#include "core/program.h"

#include <cstdio>

#include "console/console.h"
#include "core/acquisition_state.h"
#include "core/key_loop.h"
#include "screen/layout.h"
#include "screen/plot.h"

namespace spectro {
namespace {

// Start-up in its fixed order; on a failed graphics start the port is released
// and the program ends with a line of failure text.
void StartUp() {
  ClearRunFlags();
  const int graphicsResult = StartGraphics();
  if (graphicsResult != 0) {
    std::fprintf(stderr, "%s\n", GraphicsErrorText(graphicsResult).c_str());
    throw ProgramExit{EXIT_GRAPHICS_FAILED};
  }
  solidPattern = CurrentFillPattern();
  DrawScreenLayout();
  SetStartupValues();
  RedrawSpectrum();
}

}  // namespace

int RunProgram() {
  try {
    StartUp();
    RunKeyLoop();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}

void Shutdown() {
  CloseGraphics();
  throw ProgramExit{EXIT_AFTER_SHUTDOWN};
}

}  // namespace spectro
