#include "core/key_loop.h"

#include "console/beep.h"
#include "console/console.h"
#include "core/acquisition_state.h"
#include "core/program.h"

namespace spectro {

void RunExtendedKey(std::uint8_t scanCode) {
  switch (scanCode) {
    case SCAN_F10:
      Shutdown();
    default:
      break;  // any other extended key: nothing, no sound
  }
}

void RunKeyLoop() {
  for (;;) {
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
