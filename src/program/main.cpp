#include "core/process_setup.h"
#include "core/program.h"

int main() {
  spectro::PrepareProcess();  // before anything is opened
  return spectro::RunProgram();
}
