#include "measure/exposure_clock.h"

#include <cstdint>

#include "console/console.h"
#include "core/acquisition_state.h"

namespace spectro {
namespace {

constexpr std::uint64_t kMillisPerSecond = 1000;

}  // namespace

void StartExposureClock() {
  exposureClockStartMs = MonotonicMilliseconds();
  exposureSecondsCounted = 0;
}

bool CatchUpExposure() {
  // During a read-out spectrum[0] is the instrument's exposure word.
  if (!acquiring || readoutMode) return false;
  const std::uint64_t elapsed = (MonotonicMilliseconds() - exposureClockStartMs) / kMillisPerSecond;
  if (exposureSecondsCounted >= elapsed) return false;
  for (std::uint64_t second = exposureSecondsCounted; second < elapsed; ++second) {
    if (AddExposureSecond() == MAX_COUNT) break;  // the word is full
  }
  exposureSecondsCounted = elapsed;
  return true;
}

}  // namespace spectro
