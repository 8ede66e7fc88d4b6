#include "program/readout.h"

#include "console/beep.h"
#include "port/serial_port.h"
#include "program/live_snapshot_keeper.h"
#include "program/send_byte.h"
#include "screen/layout.h"
#include "screen/plot.h"
#include "state/acquisition_state.h"

namespace spectro {
namespace {

void StopReadout() {
  readoutMode = false;  // first: from here on no byte is assembled
  acquiring = false;
  readoutDone = false;
  RedrawSpectrum();  // the words received, also those that came without the monitor
  Beep();
  ReleasePanel(readoutButton);
  ShowText("RS-reading terminated", messageLine);
}

// Everything the receive path reads in read-out mode is reset before the mode
// is set, and readoutMode before acquiring, so no byte is counted live into
// the fresh spectrum.
void StartReadout() {
  ClearSpectrum();
  RedrawSpectrum();  // at the current zoom, which a read-out keeps
  readoutPhase = 0;
  readoutIndex = 0;
  countOverflow = false;
  readoutDone = false;
  PressPanel(readoutButton);
  ForgetLineErrors();
  NoteRunStart();
  reportArmed = true;
  readoutMode = true;
  acquiring = true;
}

}  // namespace

// A start is ready for the answer before the command goes out: the instrument
// may answer before the main flow takes its next step (a busy machine can hold
// it longer than a byte takes), and a byte that came before readoutMode would be
// lost, the words after it shifted and the terminator never seen.
void ToggleReadout() {
  if (readoutMode) {
    SendByte(CMD_READ_MEMORY);
    StopReadout();
  } else {
    StartReadout();
    SendByte(CMD_READ_MEMORY);
  }
}

}  // namespace spectro
