#include "link_fixture.h"

#include "console/console.h"
#include "screen/layout.h"
#include "support/program_harness.h"

namespace spectro::test {

void LinkTest::SetUp() {
  LoadProgram();
  solidPattern = CurrentFillPattern();
  DrawScreenLayout();
}

}  // namespace spectro::test
