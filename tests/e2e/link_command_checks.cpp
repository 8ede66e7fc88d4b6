#include "e2e/link_command_checks.h"

#include <gtest/gtest.h>

#include "files/spectrum_format.h"
#include "program/program.h"
#include "screen/layout.h"
#include "support/file_bytes.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"

namespace spectro::test {

SpectrumWords StoredSpectrum() {
  SpectrumWords stored{};
  stored[EXPOSURE_WORD] = 3600;
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c) {
    stored[c] = static_cast<std::uint16_t>((c * 2654435761u) % 65535);  // every value but 65535
  }
  return stored;
}

void CheckF9SendsTheSensitivity(const Launcher& launcher, const std::string& windowName) {
  LiveSession session({"--rate", "0"}, launcher, windowName);
  session.Keys({"F9"});
  session.Type("1.5");
  session.Keys({"Return"});
  EXPECT_TRUE(session.sim().WaitForLine("CMD_SET_SENSITIVITY 90 (1.50)", E2E_PATIENCE));
  EXPECT_TRUE(session.WaitForText(messageLine, "Sens =  1.50 10-4 m3/Bq/s"));
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

void CheckF8ReadsTheStoredSpectrum(const Launcher& launcher, const std::string& windowName) {
  ScratchDirectory files;
  const SpectrumWords stored = StoredSpectrum();
  const std::string spc = files.File("stored.SPC");
  WriteBytes(spc, SpcFileBytes(stored));
  LiveSession session({"--rate", "0", "--spc", spc}, launcher, windowName);
  session.Keys({"F8"});
  ASSERT_TRUE(session.sim().WaitForLine("CMD_READ_MEMORY start", E2E_PATIENCE));
  ASSERT_TRUE(session.WaitForText(messageLine, "RS-reading done"));
  const auto saved = session.SaveSpectrum("MEMORY");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, stored);
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

}  // namespace spectro::test
