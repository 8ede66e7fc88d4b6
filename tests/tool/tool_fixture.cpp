#include "tool/tool_fixture.h"

namespace spectro::tool::test {

SpectrumWords FixtureSpectrum() {
  SpectrumWords words{};
  words[0] = 600;
  words[1] = 5;
  words[3] = 65535;
  words[128] = 1234;
  words[256] = 7;
  return words;
}

}  // namespace spectro::tool::test
