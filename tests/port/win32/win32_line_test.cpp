// The Win32 serial device's pure parts: the device path for a port name and
// the DCB for the UART's line.
#include "port/win32/win32_line.h"

#include <gtest/gtest.h>

#include <string>

#include "port/uart_registers.h"
#include "support/case_name.h"

namespace spectro {
namespace {

struct PathCase {
  const char* name;
  const char* given;
  const wchar_t* expected;
};

class ComDevicePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ComDevicePathTest, ReachesEveryPortNumber) {
  EXPECT_EQ(ComDevicePath(GetParam().given), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ComDevicePathTest,
    ::testing::Values(PathCase{"BareName", "COM7", L"\\\\.\\COM7"},
                      PathCase{"TwoDigits", "com12", L"\\\\.\\com12"},
                      PathCase{"DevicePathStays", "\\\\.\\COM3", L"\\\\.\\COM3"},
                      PathCase{"OtherPathStays", "C:\\ports\\x", L"C:\\ports\\x"},
                      PathCase{"SlashPathStays", "//./COM4", L"//./COM4"}),
    CaseName());

DCB LineFor(std::uint8_t lineControl, std::uint8_t modemControl) {
  DCB dcb{};
  // As a driver may hand it over: every flow control on.
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = TRUE;
  dcb.fDsrSensitivity = dcb.fErrorChar = dcb.fNull = dcb.fAbortOnError = TRUE;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  EXPECT_TRUE(MakeLineControl({DIVISOR_1200_BAUD, lineControl, modemControl}, dcb));
  return dcb;
}

TEST(MakeLineControlTest, Gives1200Baud8N1WithoutFlowControlDtrOnRtsOff) {
  const DCB dcb = LineFor(LCR_8N1, MCR_DTR | MCR_OUT2);
  EXPECT_EQ(dcb.BaudRate, 1200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_TRUE(dcb.fBinary);
  EXPECT_FALSE(dcb.fParity);
  EXPECT_FALSE(dcb.fOutxCtsFlow);
  EXPECT_FALSE(dcb.fOutxDsrFlow);
  EXPECT_FALSE(dcb.fOutX);
  EXPECT_FALSE(dcb.fInX);
  EXPECT_FALSE(dcb.fDsrSensitivity);
  EXPECT_FALSE(dcb.fErrorChar);
  EXPECT_FALSE(dcb.fNull);
  EXPECT_FALSE(dcb.fAbortOnError);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
}

struct FormatCase {
  const char* name;
  std::uint8_t lineControl;
  BYTE byteSize;
  BYTE parity;
  BYTE stopBits;
};

class LineFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LineFormatTest, FollowsTheLineControlRegister) {
  const FormatCase& c = GetParam();
  const DCB dcb = LineFor(c.lineControl, MCR_DTR | MCR_RTS);
  EXPECT_EQ(dcb.ByteSize, c.byteSize);
  EXPECT_EQ(dcb.Parity, c.parity);
  EXPECT_EQ(dcb.StopBits, c.stopBits);
  EXPECT_EQ(dcb.fParity != FALSE, c.parity != NOPARITY);
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LineFormatTest,
    ::testing::Values(
        FormatCase{"SevenEvenTwo",
                   LCR_WORD_7_BITS | LCR_PARITY_ENABLE | LCR_EVEN_PARITY | LCR_TWO_STOP_BITS, 7,
                   EVENPARITY, TWOSTOPBITS},
        FormatCase{"EightOdd", LCR_WORD_8_BITS | LCR_PARITY_ENABLE, 8, ODDPARITY, ONESTOPBIT},
        FormatCase{"StickOddIsMark", LCR_WORD_8_BITS | LCR_PARITY_ENABLE | LCR_STICK_PARITY, 8,
                   MARKPARITY, ONESTOPBIT},
        FormatCase{"StickEvenIsSpace",
                   LCR_WORD_8_BITS | LCR_PARITY_ENABLE | LCR_EVEN_PARITY | LCR_STICK_PARITY, 8,
                   SPACEPARITY, ONESTOPBIT},
        FormatCase{"FiveBitsTwoStopsIsOneAndAHalf", LCR_WORD_5_BITS | LCR_TWO_STOP_BITS, 5,
                   NOPARITY, ONE5STOPBITS},
        FormatCase{"SixBits", LCR_WORD_6_BITS, 6, NOPARITY, ONESTOPBIT}),
    CaseName());

TEST(MakeLineControlTest, RefusesADivisorOfZero) {
  DCB dcb{};
  EXPECT_FALSE(MakeLineControl({0, LCR_8N1, MCR_DTR}, dcb));
}

}  // namespace
}  // namespace spectro
