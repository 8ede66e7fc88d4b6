#include "program/process_setup.h"
#include "program/program.h"

int main() {
  spectro::PrepareProcess();  // before anything is opened
  return spectro::RunProgram();
}
