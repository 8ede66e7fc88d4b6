// What the files of the Win32 binding share among themselves, and nobody else.
// Thread: the main thread only, except where marked.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/window/frames.h"

namespace spectro::win32 {

using Clock = std::chrono::steady_clock;  // monotonic

// ---- the window (win32_window.cpp) ----
// The window while the screen is open, else null.
HWND Window();
// Presents when the framebuffer changed since the last present and the next
// frame has come, so that presents never come faster than 60 a second.
void PresentIfDue(Clock::time_point now);
// When the pending change is due to be presented; Clock::time_point::max()
// when nothing changed.
Clock::time_point NextPresentDue();
// When the frame of the last present began (console/window/frames.h). Any
// thread.
Clock::time_point LastFrameStart() noexcept;
// The frames from the last present's on begin `later` (FrameOfNews).
void ShiftFrames(Clock::duration later);
// Between a window and the whole monitor without a frame.
void ToggleFullScreen();
// The program's file name without folder and ".exe" (spectro_com2), for
// messages (and the window's title when its resources give none). Any thread, once the binding has
// started.
const std::string& ProgramName();

// ---- keys (win32_input.cpp) ----
// At StartGraphics, once the window exists: the key queue empty, the news
// timer ready.
void StartInput();
// A keyboard message of the window (WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP,
// WM_SYSKEYUP, WM_CHAR, WM_SYSCHAR) or its focus coming or going (WM_SETFOCUS,
// WM_KILLFOCUS); true when it is handled and the window procedure returns 0
// without the default handling. A key press counts only while the window has
// the focus, and not for a key held since before the focus came.
bool HandleKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);

// ---- requests to end the program (win32_quit.cpp) ----
// Notes a request; the first one's cause is answered. Any thread.
void RequestQuit(QuitCause cause) noexcept;
// When a request is pending, calls the program's QuitHandler, which does not
// return. Main thread, outside any window procedure.
void AnswerQuitRequest();
// Signalled once a request is pending; null before SetQuitHandler. Any thread.
HANDLE QuitEvent() noexcept;
// The session ends (WM_ENDSESSION): runs the program's ReleaseHandler, then
// notes a request to end. Main thread, inside the window procedure.
void EndSession();

// ---- the speaker (win32_tone.cpp) ----
// At StartGraphics and CloseGraphics: no tone sounds. The wave output is open
// only from a ToneOn to its ToneOff; without a device the tone stays silent
// and nothing is reported.
void OpenTone();
void CloseTone();

// ---- the presentation trace for benchmarks (win32_present_trace.cpp) ----
// Opens the file SPECTRO_TRACE_FILE names (a Windows path), if it names one
// and it opens.
void OpenPresentTrace();
void ClosePresentTrace();
// When the trace is open, appends its lines (console/window/trace_line.h), with
// times from the performance counter in nanoseconds. TraceTone from any thread.
void TracePresent(std::uint64_t keysRead, std::uint64_t pixels);
void TraceKey();
void TraceTone();
// The keys the program has taken with ReadKeyCode, an extended key counting once.
std::uint64_t KeysRead();

// ---- PrintScreen (win32_screenshot.cpp) ----
// Saves the framebuffer as screen-YYYYMMDD-HHMMSS.png in the current folder;
// one line to stderr when it cannot.
void SaveScreenshot();

}  // namespace spectro::win32
