// Cheap waits on the display connection: whether the display may have sent
// events, and a wait for its events, for a wake-up that another thread sets
// for a given time, or for a request to end, without a trip through the
// display server. On X11 this watches the connection's socket, a timerfd and
// the quit requests' eventfd, and waits as long as asked; elsewhere it falls
// back to SDL's own event calls, and looks at the quit requests at least every
// FALLBACK_LONGEST_WAIT.
//
// Threads: WakeDisplayWaitAt from any thread; the rest from the main thread.
// Lifecycle: StartDisplayWait once the window exists, StopDisplayWait before it
// goes.
#pragma once

#include <SDL.h>

#include <chrono>

#include "console/sdl/sdl_internal.h"

namespace spectro::sdl {

inline constexpr auto FALLBACK_LONGEST_WAIT = std::chrono::milliseconds(50);

// Before SDL starts its video: a broken display connection becomes a request to
// end (QuitCause::DisplayLost) instead of ending the process.
void CatchDisplayLoss();

void StartDisplayWait(SDL_Window* window);
void StopDisplayWait();

// Takes an X11 window off the screen and waits until the server has done it,
// a round trip that ends early, with DisplayLost() set, when the display goes
// away meanwhile. For before SDL_DestroyWindow: SDL's destroy hides a window
// that the server still shows and then waits for the server's word that it
// did, a wait that spins for ever once the display is gone.
void WithdrawWindow(SDL_Window* window);

// False only when the display has certainly sent nothing since the last pump of
// SDL's events; without the fast path always true.
bool DisplayMayHaveEvents();

// What ended a WaitForDisplayOrWake.
enum class WaitEnd { Quiet, Woken, DisplayEvents };

// Waits up to `timeout` for display events, the wake-up of WakeDisplayWaitAt
// or a request to end. Quiet and Woken mean the display had sent nothing when
// the wait ended, as DisplayMayHaveEvents would have found. Without the fast
// path it is SDL_WaitEventTimeout (whole milliseconds, at most
// FALLBACK_LONGEST_WAIT), and an event it took is put back into SDL's queue.
WaitEnd WaitForDisplayOrWake(std::chrono::nanoseconds timeout);

// Ends the WaitForDisplayOrWake going on at `when`, or the next one, at once
// when `when` has passed; never blocks. Returns false when this wait has no
// fast path, so the caller should push an SDL event instead.
bool WakeDisplayWaitAt(Clock::time_point when) noexcept;
// Calls off a wake-up not yet due (and one due but not yet waited for).
void CancelDisplayWake() noexcept;

}  // namespace spectro::sdl
