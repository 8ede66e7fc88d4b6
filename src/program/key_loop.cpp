#include "program/key_loop.h"

#include "console/beep.h"
#include "console/console.h"
#include "program/acquisition_monitor.h"
#include "program/file_operations.h"
#include "program/live_measurement.h"
#include "program/live_snapshot_keeper.h"
#include "program/program.h"
#include "program/readout.h"
#include "program/recovery_file.h"
#include "program/sensitivity.h"
#include "screen/markers.h"
#include "state/acquisition_state.h"

namespace spectro {

void RunExtendedKey(std::uint8_t scanCode) {
  switch (scanCode) {
    case SCAN_F1:
      ToggleMarker1();
      break;
    case SCAN_F2:
      ToggleMarker2();
      break;
    case SCAN_F3:
      ToggleMeasurement();
      break;
    case SCAN_F4:
      LoadSpc();
      break;
    case SCAN_F5:
      SaveSpc();
      break;
    case SCAN_F6:
      LoadDat();
      break;
    case SCAN_F7:
      SaveDat();
      break;
    case SCAN_F8:
      ToggleReadout();
      break;
    case SCAN_F9:
      SetSensitivity();
      break;
    case SCAN_F10:
      Shutdown();
    case SCAN_HOME:
      MoveMarkers(-2000);
      break;
    case SCAN_UP:
      ZoomIn();
      break;
    case SCAN_LEFT:
      MoveMarkers(-1);
      break;
    case SCAN_RIGHT:
      MoveMarkers(+1);
      break;
    case SCAN_END:
      MoveMarkers(+2000);
      break;
    case SCAN_DOWN:
      ZoomOut();
      break;
    case SCAN_CTRL_LEFT:
      MoveMarkers(-50);
      break;
    case SCAN_CTRL_RIGHT:
      MoveMarkers(+50);
      break;
    default:
      break;  // any other extended key: nothing, no sound
  }
}

void RunKeyLoop() {
  for (;;) {
    KeepRecoveryFile();  // a run that a key's operation ended is saved before the wait
    MonitorAcquisition();
    KeepLiveSnapshotUntilKey();  // what changed last is written before the wait
    lastKey = ReadKeyCode();
    if (lastKey != KEY_EXTENDED) {
      if (lastKey == KEY_ESC) Shutdown();
      Beep();
      continue;
    }
    RunExtendedKey(ReadKeyCode());  // the scan code is not kept in lastKey
  }
}

}  // namespace spectro
