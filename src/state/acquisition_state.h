// Shared acquisition state: the program-wide variables that the main flow and the
// receive path use together, with their widths and start-up values.
//
// Threads: the receive path (the serial reader thread, or the main thread in the
// headless build) touches only the std::atomic variables and `readoutHigh`; every
// other variable belongs to the main flow alone. No locks: consistency rests on
// single atomic accesses and on the order of the main flow's writes (a run is
// started by resetting what it depends on and setting the mode flags last, and
// stopped by clearing the mode flags first).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace spectro {

inline constexpr std::size_t SPECTRUM_WORDS = 257;  // word 0 the exposure, 1..256 the channels
inline constexpr std::size_t EXPOSURE_WORD = 0;
inline constexpr int FIRST_CHANNEL = 1;
inline constexpr int LAST_CHANNEL = 256;
inline constexpr std::uint16_t MAX_COUNT = 0xFFFF;

using SharedWord = std::atomic<std::uint16_t>;
using SharedFlag = std::atomic<bool>;

static_assert(SharedWord::is_always_lock_free);
static_assert(SharedFlag::is_always_lock_free && sizeof(SharedFlag) == 1);
static_assert(std::atomic<std::int16_t>::is_always_lock_free);

// Spectrum store, shared with the receive path. spectrum[0] is the exposure in
// seconds; spectrum[c] counts the bytes of value c - 1.
extern std::array<SharedWord, SPECTRUM_WORDS> spectrum;

// Display caches, main flow only: the bar height at the current zoom and the bar
// height on the screen, channels 2..256.
extern std::array<std::uint16_t, SPECTRUM_WORDS> barHeight;
extern std::array<std::uint16_t, SPECTRUM_WORDS> drawnHeight;

// Markers and zoom, main flow only. 1 <= marker1 <= marker2 <= 256.
extern std::int16_t marker1;
extern std::int16_t marker2;
extern std::int16_t marker1Drawn;
extern std::int16_t marker2Drawn;
extern bool marker1Active;
extern bool marker2Active;
extern std::int16_t zoom;  // 1, 2, 4, ... 256

// Exposure bookkeeping and keyboard, main flow only.
extern std::int16_t exposureTarget;  // seconds, 0 = no target
extern std::uint16_t lastSecond;     // seconds field of the clock last seen, 0..59
// The exposure clock of a live measurement: the monotonic time at which counting
// began, and the whole seconds since then already added to the exposure.
extern std::uint64_t exposureClockStartMs;
extern std::uint64_t exposureSecondsCounted;
extern std::uint8_t lastKey;  // last key character; 0 after an extended key

// Run flags. The receive path reads `acquiring` and `readoutMode` and only ever
// sets `readoutDone`, `countOverflow` and `lineError`; the main flow clears them.
extern SharedFlag acquiring;
extern SharedFlag readoutMode;
extern SharedFlag readoutDone;
extern SharedFlag countOverflow;
extern SharedFlag lineError;
extern bool reportArmed;  // main flow only

// Read-out word state. The main flow resets index and phase at the start of a
// read-out, before it sets `readoutMode`; otherwise only the receive path writes.
extern std::atomic<std::int16_t> readoutIndex;   // 0..257, 257 = past the last slot
extern std::atomic<std::uint16_t> readoutPhase;  // 0 = expect high byte, 1 = high byte held
extern std::uint16_t readoutHigh;                // receive path only, 0..255

// Every variable back to its load-time value (zero, false). The program is loaded
// once; in-process tests call this before each run of the program.
void ZeroProgramState();

// Start-up: the run flags cleared before the serial port is opened.
void ClearRunFlags();

// Start-up: zoom, markers, spectrum and display caches, in start-up order.
void SetStartupValues();

// All 257 words of the spectrum, exposure included, to 0.
void ClearSpectrum();

// One exposure second: a single atomic increment of spectrum[0] that stops at
// 65535, the longest exposure the word and the spectrum files can hold. Returns
// the new exposure.
std::uint16_t AddExposureSecond();

}  // namespace spectro
