// A stall of the whole process during a live measurement (SIGSTOP, a
// debugger, a frozen desktop), on the virtual clock: the bytes of the stalled
// time wait in the device, and the main flow runs on before the reader does
// (headless::ScheduleStall). The run takes them before it counts the seconds
// and before it ends; its exposure and its counts describe the same time, in
// memory, on the screen and in the recovery file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "files/spectrum_format.h"
#include "port/headless/serial_script.h"
#include "program/recovery_file.h"
#include "state/acquisition_state.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/program_harness.h"
#include "support/screen_check.h"

namespace spectro::test {
namespace {

using headless::Millis;

constexpr Millis kTyping = 250;
constexpr Millis kEventSpacing = 9;  // about 110 events a second
// In the middle of a second of the run, so that an end a few milliseconds
// after the stall counts the same seconds.
constexpr Millis kStallAfterMs = 10500;
constexpr Millis kQuietAfterStallMs = 50;

struct StallCase {
  const char* name;
  const char* entry;        // the exposure typed
  Millis stallMs;           // from 10.5 s into the run on
  std::uint8_t keyInStall;  // typed during the stall (0: none), read after it
  friend void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }
};

class StallTest : public ::testing::TestWithParam<StallCase> {
 protected:
  void SetUp() override { LoadProgram(); }

  static std::optional<SpectrumWords> RecoveryFile() {
    const std::optional<std::filesystem::path> path = RecoveryFilePath();
    if (!path) return std::nullopt;
    const std::string bytes = ReadBytes(*path);
    if (bytes.size() != SPC_FILE_BYTES) return std::nullopt;
    SpcBytes spc{};
    for (std::size_t i = 0; i < spc.size(); ++i)
      spc[i] = static_cast<std::uint8_t>(bytes[i]);
    return DecodeSpc(spc);
  }
};

TEST_P(StallTest, RunKeepsTheBytesOfTheStalledTime) {
  const StallCase& c = GetParam();
  Millis at = 1000;
  headless::ScheduleExtendedKey(at, SCAN_F3);
  for (const char* digit = c.entry; *digit != '\0'; ++digit)
    headless::ScheduleKey(at += kTyping, static_cast<std::uint8_t>(*digit));
  headless::ScheduleKey(at += kTyping, KEY_ENTER);
  const Millis counting = (at / 1000 + 1) * 1000;
  const Millis resumed = counting + kStallAfterMs + c.stallMs;
  // Events all along but for a moment after the stall, past the end; those
  // up to the moment the process goes on were in the device when the run
  // ended, those after it come when it has ended.
  std::uint32_t sent = 0;
  for (Millis t = counting + 4; t < resumed + 20000; t += kEventSpacing) {
    if (t > resumed && t <= resumed + kQuietAfterStallMs) continue;
    headless::ScheduleSerialByte(t, static_cast<std::uint8_t>(t % 5));
    if (t <= resumed) ++sent;
  }
  headless::ScheduleStall(counting + kStallAfterMs, c.stallMs);
  if (c.keyInStall == KEY_ESC) headless::ScheduleKey(resumed - 1000, KEY_ESC);
  if (c.keyInStall == SCAN_F3) headless::ScheduleExtendedKey(resumed - 1000, SCAN_F3);
  headless::SetIdleLimitMs(c.stallMs + 30000);

  const int exit = RunLoadedProgram();
  EXPECT_EQ(exit, c.keyInStall == KEY_ESC ? 0 : STOPPED_BY_SCRIPT);
  std::uint32_t counted = 0;
  for (std::size_t ch = FIRST_CHANNEL; ch < SPECTRUM_WORDS; ++ch)
    counted += spectrum[ch].load();
  EXPECT_EQ(counted, sent) << "the events of the run, those of the stall too";
  const std::optional<SpectrumWords> kept = RecoveryFile();
  ASSERT_TRUE(kept.has_value());
  const auto seconds = static_cast<std::uint16_t>((kStallAfterMs + c.stallMs) / 1000);
  EXPECT_EQ((*kept)[EXPOSURE_WORD], seconds) << "the run went on past its target";
  std::uint32_t keptCounts = 0;
  for (std::size_t ch = FIRST_CHANNEL; ch < SPECTRUM_WORDS; ++ch)
    keptCounts += (*kept)[ch];
  EXPECT_EQ(keptCounts, sent);
  if (exit == STOPPED_BY_SCRIPT) {
    EXPECT_FALSE(acquiring.load());
    EXPECT_EQ(spectrum[EXPOSURE_WORD].load(), seconds);
    EXPECT_EQ(ScreenDisagreement({}), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Stalls, StallTest,
                         ::testing::Values(StallCase{"PastTheTarget90s", "20", 90000, 0},
                                           StallCase{"PastTheTarget200s", "20", 200000, 0},
                                           StallCase{"F3TypedDuringIt", "0", 90000, SCAN_F3},
                                           StallCase{"EscTypedDuringIt", "0", 90000, KEY_ESC}),
                         CaseName());

}  // namespace
}  // namespace spectro::test
