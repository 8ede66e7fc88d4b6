#include "core/program.h"

#include "core/acquisition_state.h"

namespace spectro {

int RunProgram() {
  ClearRunFlags();
  SetStartupValues();
  return 0;
}

}  // namespace spectro
