// The headless console binding, for running the whole program inside a test:
// a virtual clock, keys scripted at virtual times, a record of the tones and no
// window. Drawing goes into the shared framebuffer as always.
//
// Time is virtual, in milliseconds from the start of the run: Pause advances it
// by its length, KeyWaiting and ClockSeconds by one poll step, WaitForNews by
// poll steps until a key is due, news came (WakeMainFlow: a scripted byte
// delivered) or its deadline, and ReadKeyCode jumps to the next scripted key;
// MonotonicMilliseconds and WallClockMilliseconds read it without advancing
// it. The run stops by throwing `Stopped` out of the console call when the
// program waits for a key and the script holds no more, when it has polled for
// keys for the idle limit since the script ran out, or when virtual time
// passes the time limit; the test then inspects the state.
//
// Thread: the main thread only. Lifecycle: ResetConsole before each run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace spectro::headless {

using Millis = std::uint64_t;

struct ToneRecord {
  Millis startMs;
  int hertz;
  Millis lengthMs;  // 0 while the tone is still on
};

// Thrown out of a console call to end a run the script has no more input for.
struct Stopped {
  Millis atMs;
};

// Virtual time 0, no keys, no tones, graphics that start, a poll step of 1 ms,
// no time limit, an idle limit of a minute, and the seconds field of the clock
// at 0 for virtual time 0.
void ResetConsole();

// A key character (or 0, then a scan code) that becomes available at `atMs`.
void ScheduleKey(Millis atMs, std::uint8_t code);
// Characters of `text`, one after the other, `spacingMs` apart from `atMs` on.
void ScheduleText(Millis atMs, std::string_view text, Millis spacingMs = 0);
// An extended key: 0 and its scan code, both available at `atMs`.
void ScheduleExtendedKey(Millis atMs, std::uint8_t scanCode);

// The next StartGraphics returns `result` and GraphicsErrorText gives `text`.
void FailGraphics(int result, std::string text);
void SetPollStepMs(Millis stepMs);
void SetTimeLimitMs(Millis limitMs);  // 0: none
void SetIdleLimitMs(Millis limitMs);  // default one virtual minute
// The seconds field that ClockSeconds shows at virtual time 0.
void SetClockSecondsAtStart(int seconds);
// WallClockMilliseconds at virtual time 0 with the seconds field at 0: a whole
// minute (2023-11-14 22:13:00 UTC); the wall clock runs with virtual time and
// with the seconds field SetClockSecondsAtStart gives.
inline constexpr std::int64_t WALL_CLOCK_AT_START_MS = 1'699'999'980'000;

// A request to end the program (as a quit signal or the window closed would
// make it) that comes at `atMs`: it is answered through the program's
// QuitHandler at the first KeyWaiting, ReadKeyCode or Pause that reaches that
// time, or as StartGraphics returns.
void ScheduleQuitRequest(Millis atMs, QuitCause cause);
// The session ends at `atMs`, as Windows ends it (the Win32 binding's
// WM_ENDSESSION): where a request would be answered, the program's
// ReleaseHandler runs first; then, when `processEnds`, the run stops there
// (Stopped), as the process would be ended, else the QuitHandler answers a
// request (QuitCause::Signal).
void ScheduleSessionEnd(Millis atMs, bool processEnds);

// Called whenever virtual time has advanced, with the new time; the serial
// script hooks in here to deliver the bytes due by then.
void SetTimeAdvanceHook(std::function<void(Millis)> hook);

// For a test that plays the operator: called when the program looks for a key
// (KeyWaiting, ReadKeyCode) and none is scheduled, before the run would stop
// for want of one; it may look at the screen and schedule what comes next.
void SetKeySource(std::function<void()> source);
// For a test that watches the screen: called whenever virtual time has
// advanced, after the time advance hook, with the new time. It runs inside the
// console call that advanced the time, where the operator could see the
// screen; it may throw Stopped to end the run.
void SetTimeObserver(std::function<void(Millis)> observer);

// The whole process stops at `atMs` for `lengthMs` (SIGSTOP, a debugger, a
// frozen desktop): the first advance that reaches `atMs` goes on to
// `atMs + lengthMs` at once, and what arrived meanwhile waits (the serial
// script holds its bytes back for a while, as the kernel holds them for a
// reader thread that runs on later than the main flow). One stall at a time.
void ScheduleStall(Millis atMs, Millis lengthMs);
// When the last stall ended; 0 before the first.
Millis StallEndedAtMs();

// While one exists, time stands still and the speaker is silent: Pause
// returns at once and no tone is recorded. For a test that draws with the
// program's own operations to compare pictures, without changing the run.
class FrozenTime {
 public:
  FrozenTime();
  ~FrozenTime();
  FrozenTime(const FrozenTime&) = delete;
  FrozenTime& operator=(const FrozenTime&) = delete;
};

Millis NowMs();
bool GraphicsOpen();
const std::vector<ToneRecord>& Tones();
// Keys scheduled but not yet read by the program.
std::size_t PendingKeys();

}  // namespace spectro::headless
