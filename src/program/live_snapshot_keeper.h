// The program's side of the live snapshot (files/live_snapshot.h): what the
// screen shows, kept in the snapshot file of the program's port for viewers
// outside the program (spectro_tool serve).
//
// When it is written: whenever the main flow looks (the key loop, each pass
// of the acquisition monitor, the idle task of an open prompt) and the
// snapshot differs from the last one written, but at most once every
// LIVE_SNAPSHOT_INTERVAL_MS; so while something changes (the counts, the
// exposure, the run flags, the target) once a second, once more when it has
// stopped changing, and, at the end of the program, a last one with the
// program's end flag set. Before the key loop waits for a key, a change still
// held back by the interval is written once the interval is over, unless a
// key comes first.
//
// Only the program that took up its serial device writes the file, and only
// while it holds the file's lock (the hidden .spectro-COM2.live.lock beside
// it, taken at start-up and kept to the end): a program refused the port
// writes none, and of two programs of the same port on other devices only
// the first. A failure is never shown on the screen and never disturbs a
// run; its reason goes to stderr, once a run of the program.
//
// Main thread only: the receive path never waits for it.
#pragma once

#include <cstdint>
#include <optional>

namespace spectro {

// Start-up, once the serial port is taken up: the snapshot's place worked
// out, its folder made and its lock taken.
void StartLiveSnapshot();

// Called often by the main flow: writes the snapshot when it has changed and
// the interval since the last write is over. Notes the time at which a
// receive error is first seen.
void KeepLiveSnapshot();

// Called by the key loop before it waits for a key: returns at once when a
// key is waiting or nothing waits to be written; otherwise waits for a key
// (WaitForNews) until the change held back is due, and writes it.
void KeepLiveSnapshotUntilKey();

// When the snapshot held back is due (on MonotonicMilliseconds), for a wait
// that has to end then; nothing when no change waits to be written.
std::optional<std::uint64_t> LiveSnapshotDueMs();

// The start paths of F3 and F8: a run begins now.
void NoteRunStart();

// The end of the program, after the serial port is given back: the last
// snapshot, with the program's end flag set and no run going on.
void FinishLiveSnapshot();

// Back to the load-time state, for in-process runs of the program; the lock
// is let go.
void ResetLiveSnapshot();

}  // namespace spectro
