#include "program/program.h"

#include <cstdio>

#include "console/console.h"
#include "port/port_io.h"
#include "port/serial_port.h"
#include "program/key_loop.h"
#include "program/live_snapshot_keeper.h"
#include "program/recovery_file.h"
#include "screen/layout.h"
#include "screen/line_editor.h"
#include "screen/panel.h"
#include "screen/plot.h"
#include "state/acquisition_state.h"

namespace spectro {
namespace {

bool released = false;  // the release steps have run in this run of the program

// The release steps, once a run: the port given back, a run going on kept
// in the recovery file with its last bytes, and the last live snapshot. Shutdown
// runs them, and so does an end that cannot wait for Shutdown (the Windows
// session ending), before it.
void Release() {
  if (released) return;
  released = true;
  TakeWaitingBytes();  // a run kept in the recovery file has every byte that came
  CloseSerialPort();
  FinishRecoveryFile();  // the spectrum of a run still going on, with its last bytes
  FinishLiveSnapshot();
}

// A prompt holds the main flow, not the run: its recovery file and the live
// snapshot are kept meanwhile.
void KeepFilesDuringPrompt() {
  KeepRecoveryFile();
  KeepLiveSnapshot();
}

// The answer to the console's requests to end (the window closed, a quit
// signal, the display lost), wherever in the program they are answered: the
// release steps of Shutdown, with the run kept in the recovery file.
[[noreturn]] void AnswerQuitRequest(QuitCause cause) {
  if (cause == QuitCause::DisplayLost) std::fputs("the display connection was lost\n", stderr);
  Shutdown();
}

// Start-up in its fixed order; on a failed graphics start the port is released
// and the program ends with a line of failure text. Requests to end are taken
// from the very start, so that one during the port's set-up or the graphics
// start ends the program as Esc would.
void StartUp() {
  released = false;
  SetQuitHandler(AnswerQuitRequest);
  SetReleaseHandler(Release);
  ClearRunFlags();
  receiveWakeup = WakeMainFlow;  // a received byte, a device lost: news for the monitor
  lineEditorIdleTask = KeepFilesDuringPrompt;
  OpenSerialPort();
  const int graphicsResult = StartGraphics();
  if (graphicsResult != 0) {
    CloseSerialPort();
    std::fprintf(stderr, "%s\n", GraphicsErrorText(graphicsResult).c_str());
    throw ProgramExit{EXIT_GRAPHICS_FAILED};
  }
  solidPattern = CurrentFillPattern();
  DrawScreenLayout();
  SetStartupValues();
  RedrawSpectrum();
  // An operator started from a desktop never sees stderr.
  if (SerialPortOpenFailed()) ShowError("rs232 open error", messageLine);
  StartLiveSnapshot();  // only with the port: the snapshot is the port owner's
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
  Release();
  CloseGraphics();
  throw ProgramExit{EXIT_AFTER_SHUTDOWN};
}

}  // namespace spectro
