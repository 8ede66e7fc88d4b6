// Requests to end the program (a quit signal, the window closed, the display
// lost) wherever they land, from the port's set-up on: the program ends through
// its release steps with exit code 0, and a run going on is kept.
#include <gtest/gtest.h>

#include <optional>

#include "console/console.h"
#include "files/spectrum_format.h"
#include "port/headless/serial_script.h"
#include "port/serial_port.h"
#include "program/program.h"
#include "program/recovery_file.h"
#include "state/acquisition_state.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/program_harness.h"

namespace spectro::test {
namespace {

using headless::Millis;

constexpr int kVector = 0x0B;

struct QuitCase {
  const char* name;
  Millis requestAt;
  QuitCause cause;
  bool startsF3;   // F3 at 1000, no target, Enter at 1500, counting from 2000
  bool measuring;  // a run is going on when the request comes
};

class QuitRequestTest : public ::testing::TestWithParam<QuitCase> {
 protected:
  void SetUp() override { LoadProgram(); }
};

TEST_P(QuitRequestTest, EndsThroughTheReleaseSteps) {
  const QuitCase& c = GetParam();
  if (c.startsF3) {
    headless::ScheduleExtendedKey(1000, SCAN_F3);
    headless::ScheduleKey(1250, '0');
    headless::ScheduleKey(1500, KEY_ENTER);
    headless::ScheduleSerialBytes(2100, std::vector<std::uint8_t>(30, 0x42), 50);
  }
  headless::ScheduleQuitRequest(c.requestAt, c.cause);
  std::filesystem::remove(*RecoveryFilePath());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(headless::NowMs(), c.requestAt) << "answered when it came";
  EXPECT_FALSE(headless::SerialScriptOpen());
  EXPECT_EQ(GetInterruptVector(kVector), nullptr) << "the vector found at start-up is back";
  EXPECT_FALSE(headless::GraphicsOpen());
  EXPECT_EQ(err, c.cause == QuitCause::DisplayLost ? "the display connection was lost\n" : "");
  const bool kept = std::filesystem::exists(*RecoveryFilePath());
  EXPECT_EQ(kept, c.measuring);
  if (c.measuring && kept) {
    EXPECT_EQ(spectrum[0x43].load(), 30);
    EXPECT_EQ(spectrum[EXPOSURE_WORD].load(), (c.requestAt - exposureClockStartMs) / 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, QuitRequestTest,
    ::testing::Values(QuitCase{"InThePortsSetUpPause", 40, QuitCause::Signal, true, false},
                      QuitCase{"AtTheEndOfTheSetUpPause", 100, QuitCause::Signal, true, false},
                      QuitCase{"WhileIdle", 800, QuitCause::WindowClosed, true, false},
                      QuitCase{"AtThePromptOfF3", 1300, QuitCause::Signal, true, false},
                      QuitCase{"WaitingForTheClock", 1700, QuitCause::Signal, true, false},
                      QuitCase{"DuringAMeasurement", 5500, QuitCause::Signal, true, true},
                      QuitCase{"DisplayLostDuringAMeasurement", 5500, QuitCause::DisplayLost, true,
                               true}),
    CaseName());

struct SessionEndCase {
  const char* name;
  bool processEnds;  // ended right after the answer, as Windows may end it
};

class SessionEndTest : public ::testing::TestWithParam<SessionEndCase> {
 protected:
  void SetUp() override { LoadProgram(); }
};

// The session ends during a measurement (Windows' WM_ENDSESSION): the port is
// given back and the run kept where the end is answered, before the binding
// answers the platform, so that an end of the process right after loses
// nothing; a process that lives on ends through Shutdown with 0.
TEST_P(SessionEndTest, ReleasesBeforeTheAnswer) {
  const SessionEndCase& c = GetParam();
  constexpr Millis kEnd = 5500;
  headless::ScheduleExtendedKey(1000, SCAN_F3);
  headless::ScheduleKey(1250, '0');
  headless::ScheduleKey(1500, KEY_ENTER);
  headless::ScheduleSerialBytes(2100, std::vector<std::uint8_t>(30, 0x42), 50);
  headless::ScheduleSessionEnd(kEnd, c.processEnds);
  std::filesystem::remove(*RecoveryFilePath());
  EXPECT_EQ(RunLoadedProgram(), c.processEnds ? STOPPED_BY_SCRIPT : EXIT_AFTER_SHUTDOWN);
  EXPECT_EQ(headless::NowMs(), kEnd);
  EXPECT_FALSE(headless::SerialScriptOpen());
  EXPECT_EQ(GetInterruptVector(kVector), nullptr) << "the vector found at start-up is back";
  EXPECT_EQ(headless::GraphicsOpen(), c.processEnds) << "only Shutdown closes the screen";
  EXPECT_EQ(spectrum[0x43].load(), 30);
  EXPECT_EQ(spectrum[EXPOSURE_WORD].load(), (kEnd - exposureClockStartMs) / 1000);
  EXPECT_EQ(ReadBytes(*RecoveryFilePath()), SpcFileBytes(ReadSharedSpectrum()));
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEndTest,
                         ::testing::Values(SessionEndCase{"ProcessEndedAtOnce", true},
                                           SessionEndCase{"ProcessLivesOn", false}),
                         CaseName());

struct EndingKey {
  const char* name;
  bool readout;  // a read-out (F8) runs, else a live measurement (F3)
  bool f10;      // F10, else Esc
};

class EndingKeyTest : public ::testing::TestWithParam<EndingKey> {
 protected:
  void SetUp() override { LoadProgram(); }
};

// Esc and F10 during a run end the program at once and send the instrument
// nothing: no command stops the run.
TEST_P(EndingKeyTest, EndsAtOnceAndSendsNothing) {
  const EndingKey& c = GetParam();
  if (c.readout) {
    headless::ScheduleExtendedKey(1000, SCAN_F8);
  } else {
    headless::ScheduleExtendedKey(1000, SCAN_F3);
    headless::ScheduleKey(1250, '0');
    headless::ScheduleKey(1500, KEY_ENTER);
  }
  constexpr Millis kEnd = 4000;
  if (c.f10) {
    headless::ScheduleExtendedKey(kEnd, SCAN_F10);
  } else {
    headless::ScheduleKey(kEnd, KEY_ESC);
  }
  EXPECT_EQ(RunLoadedProgram(), EXIT_AFTER_SHUTDOWN);
  EXPECT_EQ(headless::NowMs(), kEnd);
  ASSERT_EQ(headless::SentSerialBytes().size(), c.readout ? 1u : 0u);
  if (c.readout) {
    EXPECT_LT(headless::SentSerialBytes()[0].atMs, kEnd) << "only F8's own";
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, EndingKeyTest,
                         ::testing::Values(EndingKey{"EscDuringAReadout", true, false},
                                           EndingKey{"F10DuringAReadout", true, true},
                                           EndingKey{"EscDuringAMeasurement", false, false},
                                           EndingKey{"F10DuringAMeasurement", false, true}),
                         CaseName());

}  // namespace
}  // namespace spectro::test
