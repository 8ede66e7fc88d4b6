// What the files of the SDL binding share among themselves, and nobody else.
// Thread: the main thread only.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "console/console.h"
#include "console/window/frames.h"

namespace spectro::sdl {

using Clock = std::chrono::steady_clock;  // monotonic

// ---- the screen (sdl_console.cpp) ----
// When the frame of the last present began (console/window/frames.h); the
// next present is due FRAME_INTERVAL later. Any thread may read it.
extern std::atomic<Clock::time_point> lastFrameStart;
// The window while the screen is open, else null.
SDL_Window* Window();
// Presents when the framebuffer changed since the last present and the next
// frame has come, so that presents never come faster than 60 a second.
void PresentIfDue(Clock::time_point now);
// When the pending change is due to be presented; Clock::time_point::max()
// when nothing changed.
Clock::time_point NextPresentDue();
// The frames from the last present's on begin `later` (FrameOfNews).
void ShiftFrames(Clock::duration later);
// Between a window and desktop full screen.
void ToggleFullScreen();

// ---- keys, window events (sdl_input.cpp) ----
// At StartGraphics, after SDL_Init: the key queue empty, text input on.
void StartInput();
// At CloseGraphics: text input off.
void StopInput();

// ---- requests to end the program (quit_requests.cpp) ----
// Notes a request to end; the first one's cause is the one answered. Any
// thread, also a signal handler or Xlib's error handlers.
void RequestQuit(QuitCause cause) noexcept;
bool QuitRequested() noexcept;
// True once the display connection has broken: no SDL video call may be made.
bool DisplayLost() noexcept;
// When a request is pending, calls the program's QuitHandler, which does not
// return. Main thread, outside any SDL call.
void AnswerQuitRequest();
// Readable once a request is pending (-1 before SetQuitHandler), for waits to
// end early.
int QuitWakeFd() noexcept;

// ---- the speaker (sdl_tone.cpp) ----
// At StartGraphics: the speaker silent, ALSA's own reports off (ToneOn takes
// up the audio device, and without one the tone stays silent and nothing is
// reported). At CloseGraphics: a tone still on ends, ALSA's reports are back.
void OpenTone();
void CloseTone();

// ---- the presentation trace for benchmarks (present_trace.cpp) ----
// Opens the file SPECTRO_TRACE_FILE names, if it names one and it opens.
void OpenPresentTrace();
void ClosePresentTrace();
// When the trace is open, appends "present <ns> <keys> <stamp> <pixels>" for a
// present: the time from CLOCK_MONOTONIC, the keys the program has read so
// far, framebufferStamp (what the picture shows) and the window pixels sent
// to the display; "key <ns>" for a key queued; and "tone <ns>" when the first
// samples of a tone are made (any thread: the audio thread makes them).
void TracePresent(std::uint64_t keysRead, std::uint64_t pixels);
void TraceKey();
void TraceTone();
// The keys the program has taken with ReadKeyCode, an extended key counting once.
std::uint64_t KeysRead();

// ---- PrintScreen (sdl_screenshot.cpp) ----
// Saves the framebuffer as screen-YYYYMMDD-HHMMSS.png in the current directory;
// one line to stderr when it cannot.
void SaveScreenshot();

}  // namespace spectro::sdl
