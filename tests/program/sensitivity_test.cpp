// F9 through the key loop on the virtual clock and the scripted serial device.
#include "program/sensitivity.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/framebuffer.h"
#include "port/headless/serial_script.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

using headless::Millis;

constexpr Millis kTyping = 250;

class SensitivityTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadProgram(); }
  // F9 and the entries, each ended by Enter; returns when typing ends.
  Millis TypeEntries(Millis at, const std::vector<std::string>& entries) {
    headless::ScheduleExtendedKey(at, SCAN_F9);
    for (const std::string& entry : entries) {
      for (char c : entry)
        headless::ScheduleKey(at += kTyping, static_cast<std::uint8_t>(c));
      headless::ScheduleKey(at += kTyping, KEY_ENTER);
    }
    return at;
  }
};

struct EntryCase {
  const char* name;
  const char* entry;
  bool accepted;
  std::uint8_t valueByte;
  const char* field;  // the 5-character value field of the confirmation
};

class SensitivityEntryTest : public SensitivityTest,
                             public ::testing::WithParamInterface<EntryCase> {};

TEST_P(SensitivityEntryTest, SendsTheValueOrAsksAgain) {
  const EntryCase& c = GetParam();
  TypeEntries(1000, {c.entry});
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const auto& sent = headless::SentSerialBytes();
  if (!c.accepted) {
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(sensButton.pressed) << "still asking";
    return;
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].value, CMD_SET_SENSITIVITY);
  EXPECT_EQ(sent[1].value, c.valueByte);
  EXPECT_EQ(messageLine.caption, ShortString("Sens = ").Append(c.field).Append(" 10-4 m3/Bq/s"));
  EXPECT_FALSE(sensButton.pressed);
  EXPECT_EQ(CountBeeps(), 1) << "the beep when F9 is pressed";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SensitivityEntryTest,
    ::testing::Values(EntryCase{"Below", "0.49", false, 0, ""},
                      EntryCase{"Half", "0.5", true, 30, " 0.50"},
                      EntryCase{"HalfWithoutZero", ".5", true, 30, " 0.50"},
                      EntryCase{"HalfTwoDecimals", "0.50", true, 30, " 0.50"},
                      EntryCase{"One", "1", true, 60, " 1.00"},
                      EntryCase{"OneAndAHalf", "1.5", true, 90, " 1.50"},
                      EntryCase{"TwoAndAHalf", "2.5", true, 150, " 2.50"},
                      EntryCase{"JustBelowTheLimit", "2.54", true, 152, " 2.54"},
                      EntryCase{"TheLimitItself", "2.55", true, 153, " 2.55"},
                      EntryCase{"Above", "2.56", false, 0, ""},
                      EntryCase{"ExactHalfRoundsUp", ".625", true, 38, " 0.63"},
                      EntryCase{"ExactHalfRoundsUpAgain", ".875", true, 52, " 0.88"},
                      EntryCase{"StoredJustBelowAHalf", ".525", true, 31, " 0.52"},
                      EntryCase{"StoredJustAboveAHalf", ".975", true, 59, " 0.98"},
                      EntryCase{"LonePoint", ".", false, 0, ""},
                      EntryCase{"TwoPoints", "1..2", false, 0, ""},
                      EntryCase{"Ten", "10", false, 0, ""}),
    CaseName());

TEST_F(SensitivityTest, AsksUntilAnEntryIsAccepted) {
  TypeEntries(1000, {"10", "1..2", "2"});
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const auto& sent = headless::SentSerialBytes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].value, 120);
  EXPECT_EQ(CountBeeps(), 1) << "a refused entry is answered by the prompt alone";
}

// The command byte goes out before the confirmation is drawn, the value after.
TEST_F(SensitivityTest, ConfirmationIsDrawnBetweenTheTwoBytes) {
  TypeEntries(1000, {"1.5"});
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  const auto& sent = headless::SentSerialBytes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_GT(sent[1].drawCallsBefore, sent[0].drawCallsBefore);
}

// The same value twice: the second confirmation is drawn over the prompt too.
TEST_F(SensitivityTest, TheSameValueTwiceIsConfirmedTwice) {
  const Millis typed = TypeEntries(1000, {"1.5"});
  TypeEntries(typed + 1000, {"1.5"});
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_EQ(headless::SentSerialBytes().size(), 4u);
  // The prompt's text is gone from the message line: only the confirmation shows.
  const auto drawn = framebuffer;
  ShortString confirmation = messageLine.caption;
  messageLine.caption = "";
  ShowText(confirmation, messageLine);
  EXPECT_EQ(framebuffer, drawn);
}

// The value byte is not taken: its write error replaces the confirmation.
TEST_F(SensitivityTest, FailedValueByteReplacesTheConfirmation) {
  headless::FailSerialWrite(1);
  TypeEntries(1000, {"1.5"});
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  ASSERT_EQ(headless::SentSerialBytes().size(), 1u);
  EXPECT_EQ(headless::SentSerialBytes()[0].value, CMD_SET_SENSITIVITY);
  EXPECT_EQ(messageLine.caption, ShortString("rs232 write error"));
  EXPECT_FALSE(sensButton.pressed);
}

TEST_F(SensitivityTest, LeavesAMeasurementRunning) {
  headless::ScheduleExtendedKey(1000, SCAN_F3);
  headless::ScheduleKey(1250, '0');
  headless::ScheduleKey(1500, KEY_ENTER);
  const Millis typed = TypeEntries(3000, {"1"});
  headless::ScheduleSerialByte(typed - 300, 0x42);  // while the prompt is up
  headless::SetIdleLimitMs(2000);
  EXPECT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  EXPECT_TRUE(acquiring.load());
  EXPECT_TRUE(measButton.pressed);
  EXPECT_EQ(spectrum[0x43].load(), 1);
  EXPECT_EQ(headless::SentSerialBytes().size(), 2u);
}

}  // namespace
}  // namespace spectro::test
