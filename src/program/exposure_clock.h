// The exposure clock of a live measurement: the whole seconds of the monotonic
// clock since counting began, added to the exposure word spectrum[0].
//
// Seconds are added when asked for, not by a timer: whatever reads or ends the
// exposure (the acquisition monitor, the stop of a measurement, a save) first
// calls CatchUpExposure; the recovery file takes SpectrumUpToNow. So the
// seconds during which a prompt or another operation held the main flow are
// neither lost nor counted twice, and the exposure always matches the time the
// counts were gathered in.
//
// Thread: the main flow only.
#pragma once

#include "files/spectrum_format.h"

namespace spectro {

// Counting of exposure seconds begins afresh now: at the start of a measurement,
// and when a load has put its own exposure word in place, which then counts on
// from its value.
void StartExposureClock();

// While a live measurement counts (acquiring set, readoutMode clear), adds to
// spectrum[0] every whole second since the clock started that is not yet
// counted; the word stops at 65535. When it has added any, the exposure field
// shows the new value ("Expos:", as the monitor shows a counted second), so
// that the screen never shows an older exposure than the word holds. Outside a
// live measurement it does nothing.
void CatchUpExposure();

// When CatchUpExposure next has a second to add, on MonotonicMilliseconds;
// UINT64_MAX outside a live measurement. The acquisition monitor waits for
// news until then.
std::uint64_t NextExposureSecondMs();

// The spectrum as it stands now, its exposure word with the seconds that
// CatchUpExposure would add, without changing the word or the screen: for a
// copy of the run taken beside the operation that holds the main flow (the
// recovery file), which must not change what the screen shows.
SpectrumWords SpectrumUpToNow();

}  // namespace spectro
