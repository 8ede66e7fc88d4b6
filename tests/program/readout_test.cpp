// F8 through the key loop on the virtual clock, the instrument's answer
// scripted on the serial device.
#include "program/readout.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "console/framebuffer.h"
#include "port/headless/serial_script.h"
#include "program/sensitivity.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/message_line.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

using headless::Millis;
using headless::ScheduleExtendedKey;

constexpr Millis kByteTime = 9;  // a little over one byte at 1200 baud

// A spectrum as the instrument stores it: exposure 600 s, channel c holds 3c.
std::array<std::uint16_t, SPECTRUM_WORDS> StoredSpectrum() {
  std::array<std::uint16_t, SPECTRUM_WORDS> words{};
  words[0] = 600;
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    words[c] = static_cast<std::uint16_t>(3 * c);
  return words;
}

// The words high byte first, as the instrument sends them, then the terminator.
std::vector<std::uint8_t> Answer(const std::array<std::uint16_t, SPECTRUM_WORDS>& words,
                                 std::size_t count = SPECTRUM_WORDS, bool terminated = true) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(words[i] >> 8));
    bytes.push_back(static_cast<std::uint8_t>(words[i] & 0xFF));
  }
  if (terminated) bytes.insert(bytes.end(), {0xFF, 0xFF});
  return bytes;
}

class ReadoutTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadProgram(); }
  static void ExpectSpectrum(const std::array<std::uint16_t, SPECTRUM_WORDS>& words,
                             std::size_t count = SPECTRUM_WORDS) {
    for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i) {
      ASSERT_EQ(spectrum[i].load(), i < count ? words[i] : 0) << "word " << i;
    }
  }
  static std::size_t CommandsSent() {
    std::size_t n = 0;
    for (const auto& byte : headless::SentSerialBytes())
      n += byte.value == CMD_READ_MEMORY;
    return n;
  }
};

TEST_F(ReadoutTest, CompleteTransferKeepsTheInstrumentsExposure) {
  ScheduleExtendedKey(1000, SCAN_F8);
  headless::ScheduleSerialBytes(1050, Answer(StoredSpectrum()), kByteTime);  // 4.6 s
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum());
  EXPECT_EQ(messageLine.caption, ShortString("RS-reading done"));
  EXPECT_EQ(exposField.caption, ShortString("Expos=   600")) << "no seconds counted into it";
  EXPECT_FALSE(readoutButton.pressed);
  EXPECT_FALSE(readoutMode.load());
  EXPECT_FALSE(acquiring.load());
  EXPECT_FALSE(readoutDone.load());
  EXPECT_EQ(CountBeeps(), 1);
  EXPECT_EQ(CommandsSent(), 1u);
}

// On a busy machine the instrument's answer can come before the program's next
// step after the command: every byte of it counts, the first ones too.
TEST_F(ReadoutTest, AnswerThatComesAtOnceIsReadWhole) {
  ScheduleExtendedKey(1000, SCAN_F8);
  headless::ScheduleSerialAnswer(CMD_READ_MEMORY, Answer(StoredSpectrum()));
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum());
  EXPECT_EQ(messageLine.caption, ShortString("RS-reading done"));
  EXPECT_FALSE(acquiring.load());
}

// A target left from an earlier measurement must not end a read-out.
TEST_F(ReadoutTest, LeftoverTargetDoesNotStopIt) {
  ScheduleExtendedKey(1000, SCAN_F3);
  headless::ScheduleKey(1250, '2');
  headless::ScheduleKey(1500, KEY_ENTER);  // a 2-second measurement, over by 5 s
  ScheduleExtendedKey(6000, SCAN_F8);
  headless::ScheduleSerialBytes(9500, Answer(StoredSpectrum()), kByteTime);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum());
  EXPECT_EQ(messageLine.caption, ShortString("RS-reading done"));
  EXPECT_EQ(CountBeeps(), 2) << "the measurement's end and the read-out's";
}

TEST_F(ReadoutTest, SecondF8StopsAndKeepsTheWordsReceived) {
  ScheduleExtendedKey(1000, SCAN_F8);
  headless::ScheduleSerialBytes(1050, Answer(StoredSpectrum(), 40, false), kByteTime);
  ScheduleExtendedKey(3000, SCAN_F8);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum(), 40);
  EXPECT_EQ(messageLine.caption, ShortString("RS-reading terminated"));
  EXPECT_EQ(CommandsSent(), 2u);
  EXPECT_FALSE(readoutButton.pressed);
  EXPECT_FALSE(readoutMode.load());
  EXPECT_EQ(CountBeeps(), 1);
}

// F3 leaves a read-out without its monitor: words are still formed, and F8 ends
// it as a stopped one.
TEST_F(ReadoutTest, F3ThenF8) {
  ScheduleExtendedKey(1000, SCAN_F8);
  ScheduleExtendedKey(1500, SCAN_F3);
  headless::ScheduleSerialBytes(2000, Answer(StoredSpectrum(), 20, false), kByteTime);
  ScheduleExtendedKey(3000, SCAN_F8);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum(), 20);
  EXPECT_EQ(messageLine.caption, ShortString("RS-reading terminated"));
  EXPECT_FALSE(measButton.pressed);
  EXPECT_EQ(CountBeeps(), 2) << "F3's stop and F8's";
}

TEST_F(ReadoutTest, F8DuringALiveMeasurementReadsOutOverIt) {
  ScheduleExtendedKey(1000, SCAN_F3);
  headless::ScheduleKey(1250, '0');
  headless::ScheduleKey(1500, KEY_ENTER);
  headless::ScheduleSerialBytes(2500, std::vector<std::uint8_t>(30, 0x10), kByteTime);
  ScheduleExtendedKey(3500, SCAN_F8);
  headless::ScheduleSerialBytes(3600, Answer(StoredSpectrum()), kByteTime);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum());
  EXPECT_TRUE(measButton.pressed) << "the measurement's button stays as it was";
  EXPECT_EQ(messageLine.caption, ShortString("RS-reading done"));
}

TEST_F(ReadoutTest, StartKeepsTheZoomAndShowsAnEmptySpectrum) {
  for (Millis at : {Millis{500}, Millis{600}, Millis{700}})
    ScheduleExtendedKey(at, SCAN_DOWN);
  ScheduleExtendedKey(1000, SCAN_F8);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(zoom, 8);
  EXPECT_TRUE(readoutButton.pressed);
  EXPECT_EQ(exposField.caption, ShortString("Expos=     0"));
  EXPECT_EQ(sumField.caption, ShortString("Sum=       0"));
  EXPECT_EQ(messageLine.caption, ShortString(" ")) << "the start shows no message";
}

// F3 takes the stop path of a measurement: only `acquiring` is cleared, so the
// read-out's button stays pressed and its words are still formed, though the
// monitor no longer runs to report the end.
TEST_F(ReadoutTest, F3DuringAReadoutKeepsItsButtonAndItsWords) {
  ScheduleExtendedKey(1000, SCAN_F8);
  ScheduleExtendedKey(1500, SCAN_F3);
  headless::ScheduleSerialBytes(2000, Answer(StoredSpectrum()), kByteTime);  // to 6.7 s
  ScheduleExtendedKey(8000, SCAN_PGUP);  // a key without an operation, once they are in
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum());
  EXPECT_TRUE(readoutButton.pressed);
  EXPECT_TRUE(readoutMode.load());
  EXPECT_EQ(messageLine.caption, ShortString("Measurement terminated"));
  EXPECT_EQ(CountBeeps(), 1) << "F3's stop; the end of the words is not reported";
}

// F9 during a read-out sends its two bytes and leaves the read-out running.
TEST_F(ReadoutTest, F9DuringAReadoutLeavesItRunning) {
  ScheduleExtendedKey(1000, SCAN_F8);
  ScheduleExtendedKey(1200, SCAN_F9);
  headless::ScheduleKey(1450, '1');
  headless::ScheduleKey(1700, KEY_ENTER);
  headless::ScheduleSerialBytes(2000, Answer(StoredSpectrum()), kByteTime);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum());
  EXPECT_EQ(messageLine.caption, ShortString("RS-reading done"));
  std::vector<std::uint8_t> sent;
  for (const auto& byte : headless::SentSerialBytes())
    sent.push_back(byte.value);
  EXPECT_EQ(sent, (std::vector<std::uint8_t>{CMD_READ_MEMORY, CMD_SET_SENSITIVITY, 60}));
}

// A write error of F8's command: on the start path it stays on the message
// line, since the start shows nothing; on the stop path "RS-reading
// terminated" covers it.
TEST_F(ReadoutTest, WriteErrorOfTheCommandStaysOnStartAndIsCoveredOnStop) {
  headless::FailSerialWrites(true);
  ScheduleExtendedKey(1000, SCAN_F8);
  headless::SetIdleLimitMs(1000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(messageLine.caption, ShortString("rs232 write error"));
  EXPECT_TRUE(readoutMode.load());
  EXPECT_TRUE(readoutButton.pressed);

  LoadProgram();
  headless::FailSerialWrites(true);
  ScheduleExtendedKey(1000, SCAN_F8);
  ScheduleExtendedKey(2000, SCAN_F8);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_EQ(messageLine.caption, ShortString("RS-reading terminated"));
  EXPECT_FALSE(readoutMode.load());
}

// A receive error reported during the read-out and then covered by another
// message (here F9's confirmation) is shown again when the read-out completes.
TEST_F(ReadoutTest, CoveredErrorIsShownAgainAtTheEnd) {
  ScheduleExtendedKey(1000, SCAN_F8);
  std::vector<std::uint8_t> answer = Answer(StoredSpectrum());
  headless::ScheduleSerialByte(1050, answer[0], LSR_DATA_READY | LSR_FRAMING_ERROR);
  ScheduleExtendedKey(1300, SCAN_F9);
  headless::ScheduleKey(1550, '1');
  headless::ScheduleKey(1800, KEY_ENTER);
  headless::ScheduleSerialBytes(2000, {answer.begin() + 1, answer.end()}, kByteTime);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum());
  EXPECT_TRUE(ErrorShown("Data receiving error"));
  EXPECT_FALSE(readoutButton.pressed);
}

// A receive error during a read-out stays on the message line at its end, and
// the end beeps once, as the end of a read-out without an error does: after
// the error's own beep when the monitor showed it during the read-out, alone
// when it came with the last bytes.
struct ErrorEndCase {
  const char* name;
  std::size_t errorByte;  // which byte of the answer comes with a parity error
  Millis spacing;         // between the bytes
  int beeps;
  friend void PrintTo(const ErrorEndCase& c, std::ostream* os) { *os << c.name; }
};

class ReadoutErrorEndTest : public ReadoutTest,
                            public ::testing::WithParamInterface<ErrorEndCase> {};

TEST_P(ReadoutErrorEndTest, ErrorStaysAndTheEndBeepsOnce) {
  ScheduleExtendedKey(1000, SCAN_F8);
  const std::vector<std::uint8_t> answer = Answer(StoredSpectrum());
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const std::uint8_t status =
        i == GetParam().errorByte ? LSR_DATA_READY | LSR_PARITY_ERROR : LSR_CLEAN_BYTE;
    headless::ScheduleSerialByte(1050 + i * GetParam().spacing, answer[i], status);
  }
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ExpectSpectrum(StoredSpectrum());
  EXPECT_TRUE(ErrorShown("Data receiving error"));
  EXPECT_FALSE(readoutButton.pressed);
  EXPECT_EQ(CountBeeps(), GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ReadoutErrorEndTest,
    ::testing::Values(ErrorEndCase{"ErrorShownDuringTheReadout", 100, kByteTime, 2},
                      ErrorEndCase{"ErrorWithTheLastBytes", 2 * SPECTRUM_WORDS + 1, 0, 1}),
    CaseName());

}  // namespace
}  // namespace spectro::test
