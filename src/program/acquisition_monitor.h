// The acquisition monitor: while a measurement or read-out runs, the key loop
// calls it before each key. It reports a completed read-out, the first receive
// error or channel overflow of the run, counts the exposure seconds, ends a
// measurement at its target, and keeps the plot up to date; it returns as soon
// as a key is waiting. Between its passes it waits for news (WaitForNews): it
// looks again when bytes have come (at most once a frame), at the next second,
// at the recovery file's time and at a live snapshot held back, and wakes for
// nothing else. Those deadlines share the wake-up of the next frame's news;
// only the second that ends a measurement at its target is kept to the
// millisecond. Main thread only.
#pragma once

namespace spectro {

void MonitorAcquisition();

}  // namespace spectro
