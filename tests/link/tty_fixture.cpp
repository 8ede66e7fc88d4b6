#include "tty_fixture.h"

#include <stdlib.h>

#include "console/console.h"
#include "console/framebuffer.h"
#include "console/headless/headless_console.h"
#include "core/acquisition_state.h"
#include "link/serial_port.h"
#include "screen/layout.h"

namespace spectro::test {

void TtyTest::SetUp() {
  ZeroProgramState();
  ZeroPanels();
  ResetFramebuffer();
  headless::ResetConsole();
  ResetSerialPort();
  solidPattern = CurrentFillPattern();
  DrawScreenLayout();
}

void TtyTest::TearDown() {
  ResetSerialPort();  // closes the device and joins its reader
  unsetenv("SPECTRO_DEVICE");
}

void TtyTest::UseDevice(const std::string& path) { setenv("SPECTRO_DEVICE", path.c_str(), 1); }

}  // namespace spectro::test
