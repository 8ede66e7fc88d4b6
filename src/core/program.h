// The program's entry: start-up, key loop and shutdown.
// Thread: the main thread; called once per run. Returns the exit code.
#pragma once

namespace spectro {

int RunProgram();

}  // namespace spectro
