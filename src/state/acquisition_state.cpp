#include "state/acquisition_state.h"

namespace spectro {

std::array<SharedWord, SPECTRUM_WORDS> spectrum{};
std::array<std::uint16_t, SPECTRUM_WORDS> barHeight{};
std::array<std::uint16_t, SPECTRUM_WORDS> drawnHeight{};
std::int16_t marker1 = 0;
std::int16_t marker2 = 0;
std::int16_t marker1Drawn = 0;
std::int16_t marker2Drawn = 0;
bool marker1Active = false;
bool marker2Active = false;
std::int16_t zoom = 0;
std::int16_t exposureTarget = 0;
std::uint16_t lastSecond = 0;
std::uint64_t exposureClockStartMs = 0;
std::uint64_t exposureSecondsCounted = 0;
std::uint8_t lastKey = 0;
SharedFlag acquiring{false};
SharedFlag readoutMode{false};
SharedFlag readoutDone{false};
SharedFlag countOverflow{false};
SharedFlag lineError{false};
bool reportArmed = false;
std::atomic<std::int16_t> readoutIndex{0};
std::atomic<std::uint16_t> readoutPhase{0};
std::uint16_t readoutHigh = 0;

void ZeroProgramState() {
  ClearSpectrum();
  barHeight.fill(0);
  drawnHeight.fill(0);
  marker1 = marker2 = marker1Drawn = marker2Drawn = 0;
  marker1Active = marker2Active = false;
  zoom = 0;
  exposureTarget = 0;
  lastSecond = 0;
  exposureClockStartMs = 0;
  exposureSecondsCounted = 0;
  lastKey = 0;
  acquiring = false;
  readoutMode = false;
  readoutDone = false;
  countOverflow = false;
  lineError = false;
  reportArmed = false;
  readoutIndex = 0;
  readoutPhase = 0;
  readoutHigh = 0;
}

void ClearRunFlags() {
  acquiring = false;
  countOverflow = false;
  lineError = false;
  reportArmed = false;
}

void SetStartupValues() {
  zoom = 1;
  marker1 = 1;
  marker2 = 256;
  marker1Active = false;
  marker2Active = false;
  ClearSpectrum();
  // One off the markers, so that the first redraw draws both lines.
  marker1Drawn = static_cast<std::int16_t>(marker1 + 1);
  marker2Drawn = static_cast<std::int16_t>(marker2 - 1);
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i) {
    barHeight[i] = 0;
    drawnHeight[i] = 1;  // differs from every bar height at start: every bar gets drawn
  }
}

void ClearSpectrum() {
  for (auto& word : spectrum)
    word.store(0);
}

std::uint16_t AddExposureSecond() {
  SharedWord& exposure = spectrum[EXPOSURE_WORD];
  std::uint16_t seen = exposure.load();
  while (seen != MAX_COUNT &&
         !exposure.compare_exchange_weak(seen, static_cast<std::uint16_t>(seen + 1))) {
  }
  return seen == MAX_COUNT ? MAX_COUNT : static_cast<std::uint16_t>(seen + 1);
}

}  // namespace spectro
