#include "console/beep.h"

#include "console/console.h"

namespace spectro {

void Beep() {
  ToneOn(BEEP_HERTZ);
  Pause(BEEP_MILLISECONDS);
  ToneOff();
}

}  // namespace spectro
