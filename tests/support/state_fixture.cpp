#include "support/state_fixture.h"

namespace spectro::test {

void StateTest::SetUp() {
  ZeroProgramState();
  ClearRunFlags();
  SetStartupValues();
}

}  // namespace spectro::test
