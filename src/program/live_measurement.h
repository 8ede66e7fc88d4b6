// F3: starts and stops a live measurement. Main thread only.
#pragma once

#include <cstdint>

#include "state/short_string.h"

namespace spectro {

// Idle: clears the spectrum, asks for the exposure, waits for the next change
// of the clock's seconds and switches counting on. Measuring (or reading out):
// switches counting off, beeps and reports the end.
void ToggleMeasurement();

// The exposure target typed: a whole decimal number, else 0 (no target).
std::int16_t ExposureFromText(const ShortString& text);

}  // namespace spectro
