// The 8259 mask register through set-up and release, in the build this file is
// compiled for (SPECTRO_TEST_PORT 1 or 2): the port's input is let through by
// set-up and masked again by release, every other input left as found.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "link_fixture.h"
#include "port/port_io.h"
#include "port/port_io_test_hooks.h"
#include "port/serial_port.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

struct MaskCase {
  const char* name;
  std::uint8_t atStart;
  std::uint8_t afterOpen;
  std::uint8_t afterClose;
  friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
};

class PicMaskTest : public LinkTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(PicMaskTest, SetUpLetsThePortThroughAndReleaseMasksIt) {
  const MaskCase& c = GetParam();
  ResetPortModel(c.atStart);
  OpenSerialPort();
  EXPECT_EQ(PortRead(0x21), c.afterOpen);
  EXPECT_EQ(savedPicMask, c.atStart);
  CloseSerialPort();
  EXPECT_EQ(PortRead(0x21), c.afterClose);
}

#if SPECTRO_TEST_PORT == 2
INSTANTIATE_TEST_SUITE_P(SecondPort, PicMaskTest,
                         ::testing::Values(MaskCase{"Found0xB8", 0xB8, 0xB0, 0xB8},
                                           MaskCase{"AlreadyOpen0xB0", 0xB0, 0xB0, 0xB8},
                                           MaskCase{"AllMasked", 0xFF, 0xF7, 0xFF},
                                           MaskCase{"NoneMasked", 0x00, 0x00, 0x08}),
                         CaseName());
#elif SPECTRO_TEST_PORT == 1
INSTANTIATE_TEST_SUITE_P(FirstPort, PicMaskTest,
                         ::testing::Values(MaskCase{"Found0xB8", 0xB8, 0xA8, 0xB8},
                                           MaskCase{"AlreadyOpen0xA8", 0xA8, 0xA8, 0xB8},
                                           MaskCase{"AllMasked", 0xFF, 0xEF, 0xFF},
                                           MaskCase{"NoneMasked", 0x00, 0x00, 0x10}),
                         CaseName());
#else
#error "SPECTRO_TEST_PORT must be 1 or 2"
#endif

// Release masks the port's input in the mask as it is at that moment, not the
// one found at start-up: inputs changed meanwhile stay as they are.
TEST_F(LinkTest, ReleaseKeepsOtherInputsAsFoundThen) {
  ResetPortModel(0xB8);
  OpenSerialPort();
  PortWrite(0x21, 0x01);
#if SPECTRO_TEST_PORT == 2
  constexpr std::uint8_t kExpected = 0x09;
#else
  constexpr std::uint8_t kExpected = 0x11;
#endif
  CloseSerialPort();
  EXPECT_EQ(PortRead(0x21), kExpected);
}

}  // namespace
}  // namespace spectro::test
