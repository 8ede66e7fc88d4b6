// The serial port on the port model with the scripted device, in the second
// port's build: the register accesses of set-up, release, sending and the
// receive interrupt, the transmit path's line status, and the gate that lets
// received bytes through to the handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "console/console.h"
#include "link_fixture.h"
#include "port/headless/serial_script.h"
#include "port/port_io.h"
#include "port/port_io_test_hooks.h"
#include "port/receive_interrupt.h"
#include "port/serial_port.h"
#include "program/send_byte.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

using Kind = PortAccess::Kind;
constexpr PortAccess R(std::uint16_t port, std::uint8_t value) { return {Kind::Read, port, value}; }
constexpr PortAccess W(std::uint16_t port, std::uint8_t value) {
  return {Kind::Write, port, value};
}
constexpr PortAccess D{Kind::Delay, 0, 0};

constexpr int kVector = 0x0B;
const ShortString kWriteError = "rs232 write error";

void OtherHandler() {}

// ---- set-up and release ----

TEST_F(LinkTest, SetUpProgramsThePortStepByStep) {
  StartPortTrace();
  OpenSerialPort();
  const std::vector<PortAccess> expected = {
      R(0x21, 0xB8),  D, W(0x21, 0xFF),  D,                     // mask found, everything masked
      W(0x2FB, 0x80), D, W(0x2F9, 0x00), D, W(0x2F8, 0x60), D,  // divisor 96
      W(0x2FB, 0x03), D,                                        // 8N1
      W(0x2F9, 0x00), D,                                        // no UART interrupt
      W(0x2FC, 0x09), D,                                        // DTR, OUT2
      R(0x2F8, 0x00), D, R(0x2FD, 0x60), D,                     // receiver emptied
      W(0x2F9, 0x01), D,                                        // received data interrupt
      W(0x21, 0xB0),  D};                                       // the port's input let through
  EXPECT_EQ(StopPortTrace(), expected);
  EXPECT_EQ(GetInterruptVector(kVector), &ReceiveInterrupt);
  EXPECT_EQ(headless::NowMs(), 100u) << "the settling pause";
}

TEST_F(LinkTest, TheDeviceGetsTheLineTheRegistersGive) {
  OpenSerialPort();
  ASSERT_TRUE(headless::SerialScriptOpen());
  const LineSettings line = headless::SerialScriptLine();
  EXPECT_EQ(line.divisor, 96);
  EXPECT_EQ(line.lineControl, 0x03);
  EXPECT_EQ(line.modemControl, 0x09);
  EXPECT_FALSE(SerialPortOpenFailed());
}

TEST_F(LinkTest, ReleaseSwitchesOffMasksAndPutsTheVectorBack) {
  SetInterruptVector(kVector, OtherHandler);
  OpenSerialPort();
  EXPECT_EQ(savedVector, &OtherHandler);
  StartPortTrace();
  CloseSerialPort();
  const std::vector<PortAccess> expected = {W(0x2F9, 0x00), R(0x21, 0xB0), W(0x21, 0xB8)};
  EXPECT_EQ(StopPortTrace(), expected);
  EXPECT_EQ(GetInterruptVector(kVector), &OtherHandler);
  EXPECT_FALSE(headless::SerialScriptOpen());
  EXPECT_EQ(PortRead(0x2FC), 0x09) << "DTR and OUT2 stay on";
  EXPECT_EQ(PortRead(0x2FB), 0x03);
}

// ---- the receive interrupt ----

TEST_F(LinkTest, ReceiveInterruptReadsStatusThenDataThenAcknowledges) {
  OpenSerialPort();
  StartPortTrace();
  ASSERT_TRUE(DeliverReceivedByte(0x63, 0x42));
  const std::vector<PortAccess> expected = {R(0x2FD, 0x63), D, R(0x2F8, 0x42), D, W(0x20, 0x20), D};
  EXPECT_EQ(StopPortTrace(), expected);
  EXPECT_TRUE(lineError.load());
  EXPECT_EQ(bytesDelivered.load(), 1u);
}

TEST_F(LinkTest, LiveByteReachesTheByteLogic) {
  OpenSerialPort();
  acquiring = true;
  ASSERT_TRUE(DeliverReceivedByte(LSR_CLEAN_BYTE, 0x00));
  ASSERT_TRUE(DeliverReceivedByte(LSR_CLEAN_BYTE, 0xFF));
  EXPECT_EQ(spectrum[1].load(), 1);
  EXPECT_EQ(spectrum[256].load(), 1);
  EXPECT_FALSE(lineError.load());
}

// ---- the gate ----

struct GateCase {
  const char* name;
  std::function<void()> close;
  std::function<void()> open;
  friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
};

class GateTest : public LinkTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, ClosedGateKeepsTheByteOutAndOpeningLetsItIn) {
  OpenSerialPort();
  acquiring = true;
  GetParam().close();
  const std::uint32_t before = ReceiveGateVersion();
  const std::uint64_t delivered = bytesDelivered.load();
  EXPECT_FALSE(DeliverReceivedByte(LSR_CLEAN_BYTE, 7));
  EXPECT_EQ(spectrum[8].load(), 0);
  EXPECT_EQ(bytesDelivered.load(), delivered);
  GetParam().open();
  EXPECT_NE(ReceiveGateVersion(), before) << "a waiting device must be woken";
  EXPECT_TRUE(DeliverReceivedByte(LSR_CLEAN_BYTE, 7));
  EXPECT_EQ(spectrum[8].load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, GateTest,
    ::testing::Values(
        GateCase{"ReceiveInterruptOff", [] { PortWrite(0x2F9, 0x00); },
                 [] { PortWrite(0x2F9, 0x01); }},
        GateCase{"OnlyOtherUartInterrupts", [] { PortWrite(0x2F9, 0x0E); },
                 [] { PortWrite(0x2F9, 0x0F); }},
        GateCase{"Out2Off", [] { PortWrite(0x2FC, 0x01); }, [] { PortWrite(0x2FC, 0x09); }},
        GateCase{"PicInputMasked", [] { PortWrite(0x21, 0xB8); }, [] { PortWrite(0x21, 0xB0); }},
        GateCase{"NoHandler", [] { SetInterruptVector(kVector, nullptr); },
                 [] {
                   SetInterruptVector(kVector, ReceiveInterrupt);
                   PortWrite(0x21, 0xB0);  // the unmask that follows any install
                 }},
        GateCase{"PreviousInterruptNotAcknowledged",
                 [] {
                   SetInterruptVector(kVector, OtherHandler);  // never writes the EOI
                   ASSERT_TRUE(DeliverReceivedByte(LSR_CLEAN_BYTE, 0x80));
                   SetInterruptVector(kVector, ReceiveInterrupt);
                 },
                 [] { PortWrite(0x20, 0x20); }}),
    CaseName());

TEST_F(LinkTest, OtherInputsOfTheControllerDoNotCloseTheGate) {
  OpenSerialPort();
  PortWrite(0x21, 0xF7);
  EXPECT_TRUE(DeliverReceivedByte(LSR_CLEAN_BYTE, 1));
}

// ---- the scripted device through the gate ----

TEST_F(LinkTest, BytesArrivingDuringSetUpWaitAndAreNotDropped) {
  const std::vector<std::uint8_t> bytes = {10, 11, 12};
  headless::ScheduleSerialBytes(20, bytes, 20);  // inside the 100 ms pause
  OpenSerialPort();
  EXPECT_EQ(bytesDelivered.load(), 0u);
  EXPECT_EQ(headless::PendingSerialBytes(), 3u);
  acquiring = true;
  Pause(1);
  EXPECT_EQ(bytesDelivered.load(), 3u);
  EXPECT_EQ(spectrum[11].load(), 1);
  EXPECT_EQ(spectrum[12].load(), 1);
  EXPECT_EQ(spectrum[13].load(), 1);
}

TEST_F(LinkTest, BytesWaitInOrderWhileMasked) {
  OpenSerialPort();
  readoutMode = true;
  acquiring = true;
  const std::vector<std::uint8_t> words = {0x12, 0x34, 0x00, 0x05, 0xFF, 0xFF};
  headless::ScheduleSerialBytes(200, words, 10);
  PortWrite(0x21, 0xFF);
  Pause(500);
  EXPECT_EQ(headless::PendingSerialBytes(), words.size());
  PortWrite(0x21, 0xB0);
  Pause(1);
  EXPECT_TRUE(readoutDone.load());
  EXPECT_EQ(spectrum[0].load(), 0x1234) << "the first byte held back comes first";
  EXPECT_EQ(spectrum[1].load(), 0x0005);
}

TEST_F(LinkTest, NothingIsDeliveredAfterRelease) {
  OpenSerialPort();
  headless::ScheduleSerialByte(300, 1);
  CloseSerialPort();
  Pause(500);
  EXPECT_EQ(bytesDelivered.load(), 0u);
}

// ---- sending ----

struct StatusCase {
  const char* name;
  std::uint8_t lineStatus;
  bool writeError;
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class SendStatusTest : public LinkTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SendStatusTest, OverrunAndBreakShowWriteError) {
  OpenSerialPort();
  SetNextTransmitStatus(GetParam().lineStatus);
  SendByte(0x37);
  ASSERT_EQ(headless::SentSerialBytes().size(), 1u);
  EXPECT_EQ(headless::SentSerialBytes()[0].value, 0x37);
  EXPECT_EQ(messageLine.caption == kWriteError, GetParam().writeError);
  EXPECT_EQ(CountBeeps(), 0) << "shown, not sounded";
}

INSTANTIATE_TEST_SUITE_P(LineStatus, SendStatusTest,
                         ::testing::Values(StatusCase{"Clean0x60", 0x60, false},
                                           StatusCase{"Overrun0x62", 0x62, true},
                                           StatusCase{"Break0x70", 0x70, true},
                                           StatusCase{"Parity0x64", 0x64, false},
                                           StatusCase{"Framing0x68", 0x68, false}),
                         CaseName());

TEST_F(LinkTest, ByteTheDeviceRefusesShowsWriteErrorOnce) {
  OpenSerialPort();
  headless::FailSerialWrites(true);
  SendByte(0xF5);
  EXPECT_EQ(messageLine.caption, kWriteError);
  EXPECT_TRUE(headless::SentSerialBytes().empty());
  ShowText("next", messageLine);
  headless::FailSerialWrites(false);
  SendByte(90);
  EXPECT_EQ(messageLine.caption, ShortString("next")) << "the error bit clears when read";
  ASSERT_EQ(headless::SentSerialBytes().size(), 1u);
}

TEST_F(LinkTest, WithoutDeviceEverySendShowsWriteError) {
  headless::FailSerialOpen("gone");
  ::testing::internal::CaptureStderr();
  OpenSerialPort();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot open serial device (script): gone\n");
  EXPECT_TRUE(SerialPortOpenFailed());
  SendByte(0x37);
  EXPECT_EQ(messageLine.caption, kWriteError);
}

TEST_F(LinkTest, BytesSentAreRecordedWithTheirTimes) {
  OpenSerialPort();
  SendByte(0xF5);
  Pause(250);
  SendByte(90);
  const std::vector<headless::SentSerialByte> expected = {{100, 0xF5}, {350, 90}};
  EXPECT_EQ(headless::SentSerialBytes(), expected);
}

// The receive path and the transmit path each see only their own status.
TEST_F(LinkTest, ReceivedErrorIsNotTakenByTheTransmitStatus) {
  OpenSerialPort();
  headless::ScheduleSerialByte(150, 0x41, 0x63);  // overrun with a received byte
  Pause(100);
  SendByte(0x37);
  EXPECT_TRUE(lineError.load());
  EXPECT_NE(messageLine.caption, kWriteError);
}

TEST_F(LinkTest, SendErrorIsNotSeenByTheReceivePath) {
  OpenSerialPort();
  headless::FailSerialWrites(true);
  headless::ScheduleSerialByte(150, 0x41);
  PortWrite(0x2F8, 0x37);  // a refused byte, status not read yet
  Pause(100);
  EXPECT_EQ(bytesDelivered.load(), 1u);
  EXPECT_FALSE(lineError.load());
  EXPECT_EQ(PortRead(0x2FD) & 0x02, 0x02) << "the transmit side still has it";
}

TEST_F(LinkTest, DivisorLatchTurnsDataAndInterruptRegistersIntoTheDivisor) {
  PortWrite(0x2FB, 0x80);
  PortWrite(0x2F8, 0x0C);
  PortWrite(0x2F9, 0x01);
  EXPECT_TRUE(headless::SentSerialBytes().empty()) << "no byte goes out under the latch";
  EXPECT_EQ(PortRead(0x2F8), 0x0C);
  EXPECT_EQ(PortRead(0x2F9), 0x01);
  PortWrite(0x2FB, 0x03);
  EXPECT_EQ(PortRead(0x2F9), 0x00) << "IER untouched";
}

}  // namespace
}  // namespace spectro::test
