// Console services: the screen, keyboard, speaker, timing and interrupt vectors
// that the rest of the program is written against.
//
// Threads: every service here is for the main flow (main thread) only, with the
// exceptions marked. Lifecycle: StartGraphics opens the screen once at start-up,
// CloseGraphics closes it at the end; drawing needs an open screen, the key,
// tone, pause and clock services work at any time.
//
// Drawing (FillBox, DrawLine, DrawText, SetTextAlign) goes into the one 640 x 350
// framebuffer of colour indices (console/framebuffer.h), shared by all bindings.
// The rest is provided by the binding the program is linked with: SDL2 for the
// deliverables, headless for the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace spectro {

// ---- screen ----
inline constexpr int SCREEN_WIDTH = 640;   // x from 0 (left) to 639
inline constexpr int SCREEN_HEIGHT = 350;  // y from 0 (top) to 349

// Colour indices of the 16-colour EGA palette.
using Colour = std::uint16_t;
inline constexpr Colour BLACK = 0;
inline constexpr Colour BLUE = 1;
inline constexpr Colour GREEN = 2;
inline constexpr Colour CYAN = 3;
inline constexpr Colour RED = 4;
inline constexpr Colour MAGENTA = 5;
inline constexpr Colour BROWN = 6;
inline constexpr Colour LIGHT_GREY = 7;
inline constexpr Colour DARK_GREY = 8;
inline constexpr Colour LIGHT_BLUE = 9;
inline constexpr Colour LIGHT_GREEN = 10;
inline constexpr Colour LIGHT_CYAN = 11;
inline constexpr Colour LIGHT_RED = 12;
inline constexpr Colour LIGHT_MAGENTA = 13;
inline constexpr Colour YELLOW = 14;
inline constexpr Colour WHITE = 15;

// A fill pattern: byte r for the rows with y mod 8 = r, its most significant bit
// for the columns with x mod 8 = 0; a 1 bit paints the colour, a 0 bit black.
using FillPattern = std::array<std::uint8_t, 8>;
inline constexpr FillPattern SOLID_FILL = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr FillPattern backgroundPattern = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
// Set at start-up to the drawing layer's fill pattern of that moment (solid).
extern FillPattern solidPattern;

enum class HorizontalAlign : std::uint8_t { Left, Centre };
enum class VerticalAlign : std::uint8_t { Centre };

// The pattern the drawing layer starts with: solid.
FillPattern CurrentFillPattern();

// Paints every pixel with x1 <= x <= x2 and y1 <= y <= y2 by the pattern.
void FillBox(int x1, int y1, int x2, int y2, const FillPattern& pattern, Colour colour);
// A solid line one pixel wide, both end points included.
void DrawLine(int x1, int y1, int x2, int y2, Colour colour);
// Text in the 8 x 8 cell: left aligned it starts at column x, centred at
// x - 4n for n characters; vertically centred it covers rows y - 4 to y + 3.
// Only the set pixels of each glyph are painted.
void DrawText(int x, int y, std::string_view text, Colour colour);
void SetTextAlign(HorizontalAlign horizontal, VerticalAlign vertical);

// 0 on success; otherwise non-zero and the screen stays closed.
int StartGraphics();
// Closes the screen; after the display was lost it lets go of the screen
// without a word to the display.
void CloseGraphics();
// One line describing a failed start.
std::string GraphicsErrorText(int result);

// ---- keyboard ----
// True while a key, or the scan code of an extended key, is waiting. Takes the
// window's events that have come; never waits, and shows nothing: what changed
// is shown by ShowChanges, or as its frame comes while the main flow waits
// (WaitForNews, Pause, ReadKeyCode). A loop that looks again and again waits
// for news in between (WaitForNews).
bool KeyWaiting();
// Shows what changed on the screen when its frame is due (at most once a
// frame, about 1/60 s); never waits. A flow that draws in several steps between
// two waits (a pass of the acquisition monitor) calls it once it has drawn
// them all, so that one present shows the whole of it.
void ShowChanges();
// Waits, costing nothing meanwhile, until there is something for the main flow
// to look at: a key waiting, news (WakeMainFlow) since the last WaitForNews
// returned, MonotonicMilliseconds() reaching `deadlineMs`, or the time of
// `frameDeadlineMs`; a request to end is answered. News ends the wait no
// sooner than a frame (about 1/60 s) after the last present, so that a flow
// that redraws after each return shows the news of a whole frame at once, at
// most once a frame; news that came just as that present's frame began waits
// a few milliseconds more, and moves the frames after it as much later
// (FrameOfNews, console/window/frames.h). `frameDeadlineMs` is for what is
// only shown or written (a second counted, a file kept): while presents follow
// each other it is met with the next frame, at most a frame late, so that it
// costs no wake-up beside that frame's news; `deadlineMs` is met at its
// millisecond. What was drawn before the wait is shown as its frame comes.
// Returns at once when one of them holds already.
void WaitForNews(std::uint64_t deadlineMs, std::uint64_t frameDeadlineMs);
// Any thread: something the main flow shows has arrived (a received byte, the
// serial device lost); ends a WaitForNews, as told there. Never blocks.
void WakeMainFlow() noexcept;
// The next key character, waiting for one if needed; an extended key comes as 0,
// and the next call returns its scan code at once.
std::uint8_t ReadKeyCode();

inline constexpr std::uint8_t KEY_EXTENDED = 0;
inline constexpr std::uint8_t KEY_BACKSPACE = 8;
inline constexpr std::uint8_t KEY_TAB = 9;
inline constexpr std::uint8_t KEY_ENTER = 13;
inline constexpr std::uint8_t KEY_ESC = 27;

// Scan codes of the extended keys the program knows.
inline constexpr std::uint8_t SCAN_F1 = 0x3B;
inline constexpr std::uint8_t SCAN_F2 = 0x3C;
inline constexpr std::uint8_t SCAN_F3 = 0x3D;
inline constexpr std::uint8_t SCAN_F4 = 0x3E;
inline constexpr std::uint8_t SCAN_F5 = 0x3F;
inline constexpr std::uint8_t SCAN_F6 = 0x40;
inline constexpr std::uint8_t SCAN_F7 = 0x41;
inline constexpr std::uint8_t SCAN_F8 = 0x42;
inline constexpr std::uint8_t SCAN_F9 = 0x43;
inline constexpr std::uint8_t SCAN_F10 = 0x44;
inline constexpr std::uint8_t SCAN_HOME = 0x47;
inline constexpr std::uint8_t SCAN_UP = 0x48;
inline constexpr std::uint8_t SCAN_PGUP = 0x49;
inline constexpr std::uint8_t SCAN_LEFT = 0x4B;
inline constexpr std::uint8_t SCAN_RIGHT = 0x4D;
inline constexpr std::uint8_t SCAN_END = 0x4F;
inline constexpr std::uint8_t SCAN_DOWN = 0x50;
inline constexpr std::uint8_t SCAN_PGDN = 0x51;
inline constexpr std::uint8_t SCAN_INS = 0x52;
inline constexpr std::uint8_t SCAN_DEL = 0x53;
inline constexpr std::uint8_t SCAN_CTRL_LEFT = 0x73;
inline constexpr std::uint8_t SCAN_CTRL_RIGHT = 0x74;

// ---- speaker, time ----
// The speaker sounds at `hertz` until ToneOff. The sound device is taken up at
// ToneOn and given back at ToneOff, so that nothing of it runs between tones;
// the tone still starts within a few milliseconds.
void ToneOn(int hertz);
void ToneOff();
// Returns after `milliseconds`; received bytes go on being handled meanwhile,
// and what changed on the screen is shown as its frame comes.
void Pause(int milliseconds);
// The seconds field of the local time of day, 0 to 59.
int ClockSeconds();
// Milliseconds on a clock that only moves forward, from an arbitrary origin;
// exposure time is counted on it, so that no second is lost or counted twice.
std::uint64_t MonotonicMilliseconds();
// The time of day as the system keeps it, in milliseconds since 1970-01-01
// 00:00 UTC; it may step when the system's clock is set. For times that other
// programs read (the live snapshot), never for measuring a span. Any thread.
std::int64_t WallClockMilliseconds();

// ---- requests to end the program ----
// Why the binding asks the program to end.
enum class QuitCause : std::uint8_t {
  WindowClosed,  // the operator closed the window
  Signal,        // SIGINT, SIGTERM or SIGHUP (or the platform's like of them)
  DisplayLost,   // the connection to the display broke; nothing can be drawn any more
};
// The program's answer to a request: it runs its release steps and ends; it
// never returns.
using QuitHandler = void (*)(QuitCause cause);
// Installs the program's answer, and from then on the binding takes requests to
// end instead of letting them end the process. A request is answered on the
// main thread, at the next KeyWaiting, ReadKeyCode or Pause, or as
// StartGraphics returns: the binding calls the handler there, and the waits in
// these calls end early for it. Call once at start-up, before the serial port
// is taken, from the main thread.
void SetQuitHandler(QuitHandler handler);

// The program's release steps for an end that does not wait for the main flow:
// the platform may end the process as soon as the binding has answered it (the
// Windows session ending: logoff, shutdown, restart). The handler gives back
// what the program holds, keeps a run, and returns. The binding calls it on the
// main thread, inside KeyWaiting, ReadKeyCode, Pause or StartGraphics (where it
// takes the platform's messages), before it answers the platform, and then
// notes a request to end (QuitCause::Signal), which the QuitHandler answers
// should the process live on. Bindings whose platform always waits for the
// main flow never call it. Call once at start-up, beside SetQuitHandler.
using ReleaseHandler = void (*)();
void SetReleaseHandler(ReleaseHandler handler);

// ---- interrupt vectors ----
// The serial port installs its receive handler here; the port model calls the
// handler of the port's vector for each byte it lets through.
using InterruptHandler = void (*)();
InterruptHandler GetInterruptVector(int number);
void SetInterruptVector(int number, InterruptHandler handler);

}  // namespace spectro
