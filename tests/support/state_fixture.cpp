#include "support/state_fixture.h"

namespace spectro::test {

void StateTest::SetUp() {
  ZeroProgramState();
  ClearRunFlags();
  SetStartupValues();
}

SpectrumWords CurrentSpectrum() {
  SpectrumWords words{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    words[i] = spectrum[i].load();
  return words;
}

void SetSpectrum(const SpectrumWords& words) {
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    spectrum[i].store(words[i]);
}

}  // namespace spectro::test
