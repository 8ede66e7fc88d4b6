#include "core/program.h"

int main() { return spectro::RunProgram(); }
