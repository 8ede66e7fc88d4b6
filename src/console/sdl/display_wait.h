// Cheap waits on the display connection, for a main flow that polls for keys
// many times a second: whether the display may have sent events, and a wait
// for its events or for a wake-up from another thread, without a trip through
// the display server. On X11 this watches the connection's socket and an
// eventfd; elsewhere it falls back to SDL's own event calls.
//
// Threads: WakeDisplayWait from any thread; the rest from the main thread.
// Lifecycle: StartDisplayWait once the window exists, StopDisplayWait before it
// goes.
#pragma once

#include <SDL.h>

#include <chrono>

namespace spectro::sdl {

// Before SDL starts its video: a broken display connection becomes a request to
// end (QuitCause::DisplayLost) instead of ending the process.
void CatchDisplayLoss();

void StartDisplayWait(SDL_Window* window);
void StopDisplayWait();

// False only when the display has certainly sent nothing since the last pump of
// SDL's events; without the fast path always true.
bool DisplayMayHaveEvents();

// What ended a WaitForDisplayOrWake.
enum class WaitEnd { Quiet, Woken, DisplayEvents };

// Waits up to `timeout` for display events, WakeDisplayWait or a request to
// end. Quiet and Woken
// mean the display had sent nothing when the wait ended, as DisplayMayHaveEvents
// would have found. Without the fast path it is SDL_WaitEventTimeout (whole
// milliseconds), and an event it took is put back into SDL's queue.
WaitEnd WaitForDisplayOrWake(std::chrono::nanoseconds timeout);

// Ends a WaitForDisplayOrWake early; never blocks. Returns false when this wait
// has no fast path, so the caller should push an SDL event instead.
bool WakeDisplayWait() noexcept;

}  // namespace spectro::sdl
