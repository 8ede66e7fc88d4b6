// Runs the whole program in-process on the headless console: load (every
// program variable back to zero), script keys, run from start-up until Shutdown
// or until the script has nothing more for it, then inspect.
#pragma once

#include <cstdint>

#include "console/headless/headless_console.h"

namespace spectro::test {

// The result of a run that the script stopped before Shutdown.
inline constexpr int STOPPED_BY_SCRIPT = -1;

// Every program variable to its load-time value and a fresh headless console.
void LoadProgram();

// Runs the program; returns its exit code, or STOPPED_BY_SCRIPT.
int RunLoadedProgram();

// Beeps recorded since the start of the run: tones of 800 Hz lasting 100 ms.
int CountBeeps();

// F3 at `atMs`, then 0 and Enter: a measurement without a target, counting
// from the whole second after `atMs` + 500.
void ScheduleUntimedMeasurement(headless::Millis atMs);

}  // namespace spectro::test
