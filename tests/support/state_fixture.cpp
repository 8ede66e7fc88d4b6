#include "support/state_fixture.h"

namespace spectro::test {

void StateTest::SetUp() {
  ZeroProgramState();
  ClearRunFlags();
  SetStartupValues();
}

std::array<std::uint16_t, SPECTRUM_WORDS> SpectrumSnapshot() {
  std::array<std::uint16_t, SPECTRUM_WORDS> copy{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    copy[i] = spectrum[i];
  return copy;
}

}  // namespace spectro::test
