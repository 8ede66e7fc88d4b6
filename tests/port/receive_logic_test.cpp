#include "port/receive_logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "state/acquisition_state.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

constexpr std::uint8_t kClean = 0x61;  // data ready, transmitter empty

void Feed(const std::vector<std::uint8_t>& bytes, std::uint8_t lineStatus = kClean) {
  for (std::uint8_t b : bytes)
    ProcessReceivedByte(lineStatus, b);
}

void FeedWord(std::uint16_t word) {
  ProcessReceivedByte(kClean, static_cast<std::uint8_t>(word >> 8));
  ProcessReceivedByte(kClean, static_cast<std::uint8_t>(word & 0xFF));
}

void EnterLive() {
  readoutMode = false;
  acquiring = true;
}

// The start of a read-out as the main flow performs it.
void EnterReadout(bool alsoAcquiring = true) {
  ClearSpectrum();
  readoutPhase = 0;
  readoutIndex = 0;
  readoutDone = false;
  readoutMode = true;
  acquiring = alsoAcquiring;
}

using ReceiveLogicTest = StateTest;

// ---- live counting ----

struct LiveCase {
  const char* name;
  std::uint8_t byte;
  std::uint16_t countBefore;
  std::uint16_t countAfter;
  bool overflow;
};

class LiveCountingTest : public StateTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveCountingTest, CountsByteInItsChannel) {
  const LiveCase& c = GetParam();
  const std::size_t channel = std::size_t{c.byte} + 1;
  spectrum[channel] = c.countBefore;
  spectrum[0] = 1234;
  EnterLive();
  auto expected = ReadSharedSpectrum();
  expected[channel] = c.countAfter;

  ProcessReceivedByte(kClean, c.byte);

  EXPECT_EQ(ReadSharedSpectrum(), expected);
  EXPECT_EQ(countOverflow.load(), c.overflow);
  EXPECT_FALSE(lineError.load());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveCountingTest,
    ::testing::Values(LiveCase{"ZeroToChannel1", 0x00, 0, 1, false},
                      LiveCase{"FFToChannel256", 0xFF, 0, 1, false},
                      LiveCase{"MiddleChannel", 0x7F, 41, 42, false},
                      LiveCase{"ReachesMaxWithoutOverflow", 0x10, 65534, 65535, false},
                      LiveCase{"SaturatesAtMax", 0x10, 65535, 65535, true},
                      LiveCase{"SaturatesLastChannel", 0xFF, 65535, 65535, true}),
    CaseName());

TEST_F(ReceiveLogicTest, SixtyFiveThousandFiveHundredThirtySixBytesSaturateOneChannel) {
  EnterLive();
  for (int i = 0; i < 65536; ++i)
    ProcessReceivedByte(kClean, 0x42);
  EXPECT_EQ(spectrum[0x43].load(), 65535);
  EXPECT_TRUE(countOverflow.load());

  countOverflow = false;  // the main flow clears it at the next start
  for (int i = 0; i < 3; ++i)
    ProcessReceivedByte(kClean, 0x42);
  EXPECT_EQ(spectrum[0x43].load(), 65535);
  EXPECT_TRUE(countOverflow.load()) << "every event beyond the maximum sets the flag again";
  EXPECT_EQ(spectrum[0].load(), 0) << "live bytes never touch the exposure";
}

// ---- line status ----

struct LineStatusCase {
  const char* name;
  std::uint8_t lineStatus;
  bool error;
};

class LineStatusTest : public StateTest, public ::testing::WithParamInterface<LineStatusCase> {};

TEST_P(LineStatusTest, ErrorBitsSetLineErrorAndTheByteStillCounts) {
  EnterLive();
  ProcessReceivedByte(GetParam().lineStatus, 0x05);
  EXPECT_EQ(lineError.load(), GetParam().error);
  EXPECT_EQ(spectrum[6].load(), 1) << "a byte with an error is used all the same";
}

INSTANTIATE_TEST_SUITE_P(Masks, LineStatusTest,
                         ::testing::Values(LineStatusCase{"ReadyThrEmpty", 0x61, false},
                                           LineStatusCase{"Nothing", 0x00, false},
                                           LineStatusCase{"HighBitsIgnored", 0xE1, false},
                                           LineStatusCase{"Overrun", 0x03, true},
                                           LineStatusCase{"Parity", 0x05, true},
                                           LineStatusCase{"Framing", 0x09, true},
                                           LineStatusCase{"Break", 0x11, true},
                                           LineStatusCase{"AllErrors", 0x7E, true}),
                         CaseName());

TEST_F(ReceiveLogicTest, IdleBytesChangeNothingButLineError) {
  readoutIndex = 5;
  readoutPhase = 1;
  readoutHigh = 0x12;
  const auto before = ReadSharedSpectrum();

  Feed({0x00, 0xFF, 0x37, 0xFF, 0xFF});
  EXPECT_FALSE(lineError.load());
  Feed({0x01}, 0x03);

  EXPECT_EQ(ReadSharedSpectrum(), before);
  EXPECT_TRUE(lineError.load());
  EXPECT_FALSE(countOverflow.load());
  EXPECT_FALSE(readoutDone.load());
  EXPECT_EQ(readoutIndex.load(), 5);
  EXPECT_EQ(readoutPhase.load(), 1);
  EXPECT_EQ(readoutHigh, 0x12);
}

TEST_F(ReceiveLogicTest, LiveBytesLeaveTheReadoutStateAlone) {
  readoutIndex = 7;
  readoutPhase = 1;
  readoutHigh = 0x34;
  EnterLive();
  Feed({0xFF, 0xFF, 0xFF, 0xFF, 0x00});
  EXPECT_EQ(spectrum[256].load(), 4);
  EXPECT_FALSE(readoutDone.load());
  EXPECT_EQ(readoutIndex.load(), 7);
  EXPECT_EQ(readoutPhase.load(), 1);
  EXPECT_EQ(readoutHigh, 0x34);
}

// ---- read-out word forming ----

struct ReadoutCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint16_t> expectedPrefix;  // spectrum[0..n-1]; the rest stays 0
  bool done;
  std::int16_t index;
  std::uint16_t phase;
};

class ReadoutTest : public StateTest, public ::testing::WithParamInterface<ReadoutCase> {};

TEST_P(ReadoutTest, FormsWordsHighByteFirst) {
  const ReadoutCase& c = GetParam();
  EnterReadout();
  Feed(c.bytes);

  auto expected = std::array<std::uint16_t, SPECTRUM_WORDS>{};
  for (std::size_t i = 0; i < c.expectedPrefix.size(); ++i)
    expected[i] = c.expectedPrefix[i];
  EXPECT_EQ(ReadSharedSpectrum(), expected);
  EXPECT_EQ(readoutDone.load(), c.done);
  EXPECT_EQ(readoutIndex.load(), c.index);
  EXPECT_EQ(readoutPhase.load(), c.phase);
  EXPECT_FALSE(countOverflow.load());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ReadoutTest,
    ::testing::Values(
        ReadoutCase{"ExposureChannelTerminator",
                    {0x00, 0x05, 0x12, 0x34, 0xFF, 0xFF},
                    {5, 0x1234, 0},
                    true,
                    0,
                    0},
        ReadoutCase{"TerminatorFirst", {0xFF, 0xFF}, {0}, true, 0, 0},
        ReadoutCase{"TerminatorInTheMiddle",
                    {0x00, 0x0A, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0x03},
                    {10, 1},
                    true,
                    0,
                    0},
        ReadoutCase{"OddByteCountHoldsHighByte", {0x00, 0x07, 0xAB}, {7}, false, 1, 1},
        ReadoutCase{"FFThenNonFFIsData", {0xFF, 0xFE, 0x00, 0xFF}, {0xFFFE, 0x00FF}, false, 2, 0}),
    CaseName());

TEST_F(ReceiveLogicTest, TerminatorZeroesOnlyTheSlotItWentTo) {
  EnterReadout();
  spectrum[1] = 77;  // words the main flow put there meanwhile, by a file load
  spectrum[2] = 88;
  Feed({0x00, 0x05, 0xFF, 0xFF});
  EXPECT_EQ(spectrum[0].load(), 5);
  EXPECT_EQ(spectrum[1].load(), 0);
  EXPECT_EQ(spectrum[2].load(), 88);
}

TEST_F(ReceiveLogicTest, OddByteIsHeldUntilTheNextByte) {
  EnterReadout();
  Feed({0x00, 0x07, 0xAB});
  EXPECT_EQ(readoutHigh, 0xAB);
  Feed({0xCD});
  EXPECT_EQ(spectrum[1].load(), 0xABCD);
  EXPECT_EQ(readoutPhase.load(), 0);
}

TEST_F(ReceiveLogicTest, ReadoutWithoutAcquiringStillAssembles) {
  EnterReadout(/*alsoAcquiring=*/false);
  Feed({0x00, 0x03, 0x00, 0x09});
  EXPECT_EQ(spectrum[0].load(), 3);
  EXPECT_EQ(spectrum[1].load(), 9);
  EXPECT_EQ(spectrum[10].load(), 0) << "nothing is counted live";
}

TEST_F(ReceiveLogicTest, ReadoutWhileAcquiringAssemblesAndNeverCounts) {
  EnterReadout(/*alsoAcquiring=*/true);
  Feed({0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(ReadSharedSpectrum(), (std::array<std::uint16_t, SPECTRUM_WORDS>{}));
  EXPECT_EQ(readoutIndex.load(), 2);
}

// 257 data words fill slots 0..256; the terminator is then the 258th word and
// must not zero channel 256.
TEST_F(ReceiveLogicTest, CompleteReadoutKeepsChannel256) {
  EnterReadout();
  for (int n = 0; n < 257; ++n)
    FeedWord(static_cast<std::uint16_t>(1000 + n));
  FeedWord(READOUT_TERMINATOR);

  for (std::size_t n = 0; n < SPECTRUM_WORDS; ++n) {
    ASSERT_EQ(spectrum[n].load(), 1000 + n) << "slot " << n;
  }
  EXPECT_TRUE(readoutDone.load());
  EXPECT_EQ(readoutIndex.load(), 0);
  EXPECT_EQ(readoutPhase.load(), 0);
  for (std::size_t i = 2; i < SPECTRUM_WORDS; ++i) {
    ASSERT_EQ(barHeight[i], 0);
    ASSERT_EQ(drawnHeight[i], 1);
  }
}

struct OverlongCase {
  const char* name;
  int dataWords;
};

class OverlongReadoutTest : public StateTest, public ::testing::WithParamInterface<OverlongCase> {};

// Words past slot 256 are dropped, the index never wraps (a 16-bit count would
// turn negative after 32,767 words), and the terminator then zeroes nothing.
TEST_P(OverlongReadoutTest, ExtraWordsAreDroppedAndTheIndexNeverWraps) {
  EnterReadout();
  for (int n = 0; n < GetParam().dataWords; ++n) {
    FeedWord(static_cast<std::uint16_t>(n % 60000));
    ASSERT_GE(readoutIndex.load(), 0);
    ASSERT_LE(readoutIndex.load(), READOUT_INDEX_LIMIT);
  }
  EXPECT_EQ(readoutIndex.load(), READOUT_INDEX_LIMIT);
  FeedWord(READOUT_TERMINATOR);

  for (std::size_t n = 0; n < SPECTRUM_WORDS; ++n)
    ASSERT_EQ(spectrum[n].load(), n) << n;
  EXPECT_TRUE(readoutDone.load());
  EXPECT_EQ(readoutIndex.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, OverlongReadoutTest,
                         ::testing::Values(OverlongCase{"Words258", 258},
                                           OverlongCase{"Words300", 300},
                                           OverlongCase{"Words32768", 32768},
                                           OverlongCase{"Words70000", 70000}),
                         CaseName());

TEST_F(ReceiveLogicTest, NothingIsAssembledAfterTheTerminatorUntilTheNextStart) {
  EnterReadout(/*alsoAcquiring=*/false);  // no monitor would end it
  Feed({0x00, 0x05, 0x12, 0x34, 0xFF, 0xFF});
  ASSERT_TRUE(readoutDone.load());

  Feed({0x00, 0x63, 0x00, 0x17, 0x99});  // the instrument goes back to sending events
  EXPECT_EQ(spectrum[0].load(), 5);
  EXPECT_EQ(spectrum[1].load(), 0x1234);
  EXPECT_EQ(readoutIndex.load(), 0);
  EXPECT_EQ(readoutPhase.load(), 0);

  EnterReadout();
  Feed({0x00, 0x63});
  EXPECT_EQ(spectrum[0].load(), 0x63) << "a new start assembles again";
}

}  // namespace
}  // namespace spectro::test
