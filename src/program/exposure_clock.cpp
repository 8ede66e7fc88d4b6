#include "program/exposure_clock.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "console/console.h"
#include "port/serial_port.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/text_format.h"

namespace spectro {
namespace {

constexpr std::uint64_t kMillisPerSecond = 1000;

// Whole seconds since the clock started that the word does not hold yet; none
// outside a live measurement (during a read-out spectrum[0] is the
// instrument's exposure word).
std::uint64_t SecondsDue() {
  if (!acquiring || readoutMode) return 0;
  const std::uint64_t elapsed = (MonotonicMilliseconds() - exposureClockStartMs) / kMillisPerSecond;
  return elapsed > exposureSecondsCounted ? elapsed - exposureSecondsCounted : 0;
}

// The counts of the seconds about to be added are all in. With more than one
// second due the main flow was held (by a prompt, or a stall of the whole
// process, after which the bytes of the stalled time may still wait in the
// serial device): what the device holds is taken first, so that the exposure
// and the counts describe the same time.
void TakeBytesOfTheDueSeconds() {
  if (SecondsDue() > 1) TakeWaitingBytes();
}

}  // namespace

void StartExposureClock() {
  exposureClockStartMs = MonotonicMilliseconds();
  exposureSecondsCounted = 0;
}

void CatchUpExposure() {
  TakeBytesOfTheDueSeconds();
  const std::uint64_t due = SecondsDue();
  if (due == 0) return;
  for (std::uint64_t second = 0; second < due; ++second) {
    if (AddExposureSecond() == MAX_COUNT) break;  // the word is full
  }
  exposureSecondsCounted += due;
  // Whoever brought the word up to date (the monitor, the stop, a save), the
  // operator sees it at once.
  ShowText(LabelledNumber("Expos:", spectrum[EXPOSURE_WORD].load(), 6), exposField);
}

std::uint64_t NextExposureSecondMs() {
  if (!acquiring || readoutMode) return std::numeric_limits<std::uint64_t>::max();
  return exposureClockStartMs + (exposureSecondsCounted + 1) * kMillisPerSecond;
}

SpectrumWords SpectrumUpToNow() {
  TakeBytesOfTheDueSeconds();
  SpectrumWords words = ReadSharedSpectrum();
  words[EXPOSURE_WORD] = static_cast<std::uint16_t>(
      std::min<std::uint64_t>(MAX_COUNT, std::uint64_t{words[EXPOSURE_WORD]} + SecondsDue()));
  return words;
}

}  // namespace spectro
