// Saving and loading a spectrum with the real program in its window, against
// the instrument simulator: a measured spectrum saved with F5 and loaded again
// with F4 after the spectrum was cleared shows the same plot and readouts, and
// the file holds exactly the events the simulator sent.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/live_session.h"
#include "files/spectrum_format.h"
#include "program/program.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

bool SameArea(const RgbImage& a, const RgbImage& b, int left, int top, int right, int bottom) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const auto i = static_cast<std::size_t>(y * SCREEN_WIDTH + x);
      if (a.pixels[i] != b.pixels[i]) return false;
    }
  }
  return true;
}

bool SamePlot(const RgbImage& a, const RgbImage& b) {
  return SameArea(a, b, PLOT_LEFT, PLOT_TOP, PLOT_RIGHT, PLOT_BOTTOM);
}

bool SamePanel(const RgbImage& a, const RgbImage& b, const Panel& panel) {
  return SameArea(a, b, panel.centerX - panel.halfWidth, panel.centerY - panel.halfHeight,
                  panel.centerX + panel.halfWidth, panel.centerY + panel.halfHeight);
}

class FilesE2eTest : public ::testing::Test {
 protected:
  // The panels' places and colours, from a headless start-up.
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
  }
};

TEST_F(FilesE2eTest, SavedSpectrumLoadsBackOntoTheScreen) {
  constexpr int kEvents = 150;
  constexpr std::uint16_t kExposure = 6;
  ScratchDirectory files;
  const std::string histogram = files.File("histogram");
  LiveSession session(
      {"--hold", "--rate", "100", "--events", std::to_string(kEvents), "--histogram", histogram});

  // A measured spectrum.
  session.Keys({"F3"});
  session.Type(std::to_string(kExposure));
  session.Keys({"Return"});
  ASSERT_TRUE(session.WaitForText(messageLine, "Exposition = 6 sec"));
  ASSERT_TRUE(session.WaitForScreen([](const RgbImage& screen) {
    return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
  }));
  session.sim().Signal(SIGUSR1);
  ASSERT_TRUE(session.sim().WaitForLine("events sent: " + std::to_string(kEvents), E2E_PATIENCE));
  ASSERT_TRUE(session.WaitForText(messageLine, "Measurement terminated"));
  // Up at zoom 1 redraws the readouts as a load does, the exposure with "=".
  session.Keys({"Up"});
  ASSERT_TRUE(session.WaitForText(exposField, LabelledNumber("Expos=", kExposure, 6)));
  const auto measured = session.Screenshot();
  ASSERT_TRUE(measured.has_value());
  ASSERT_TRUE(PanelShows(*measured, sumField, LabelledNumber("Sum=", kEvents, 8)));

  session.Keys({"F5"});
  session.Type("RUN1");
  session.Keys({"Return"});
  ASSERT_TRUE(session.WaitForText(messageLine, "File RUN1.SPC is saved"));

  // F3 clears the spectrum; F3 again stops the new measurement.
  session.Keys({"F3"});
  session.Type("0");
  session.Keys({"Return"});
  ASSERT_TRUE(session.WaitForText(messageLine, "Press F3 to stop"));
  session.Keys({"F3"});
  ASSERT_TRUE(session.WaitForText(messageLine, "Measurement terminated"));
  const auto cleared = session.Screenshot();
  ASSERT_TRUE(cleared.has_value());
  EXPECT_TRUE(PanelShows(*cleared, sumField, LabelledNumber("Sum=", 0, 8)));
  EXPECT_FALSE(SamePlot(*measured, *cleared)) << "the bars are gone";

  session.Keys({"F4"});
  session.Type("RUN1");
  session.Keys({"Return"});
  ASSERT_TRUE(session.WaitForText(messageLine, "File RUN1.SPC is loaded"));
  const auto loaded = session.Screenshot();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(SamePlot(*measured, *loaded));
  for (const Panel* field :
       {&count1Field, &count2Field, &sumField, &zoomField, &mark1Field, &mark2Field, &exposField}) {
    EXPECT_TRUE(SamePanel(*measured, *loaded, *field)) << "at x " << field->centerX;
  }
  EXPECT_TRUE(PanelShows(*loaded, exposField, LabelledNumber("Expos=", kExposure, 6)));

  // The file: the exposure, then every channel as the simulator counted it.
  const fs::path saved = fs::path(session.directory()) / "RUN1.SPC";
  ASSERT_EQ(fs::file_size(saved), SPC_FILE_BYTES);
  SpcBytes raw{};
  std::ifstream in(saved, std::ios::binary);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(raw.data()), SPC_FILE_BYTES).good());
  const SpectrumWords words = DecodeSpc(raw);
  const auto sent = ReadHistogram(histogram);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(words[EXPOSURE_WORD], kExposure);
  for (int c = FIRST_CHANNEL; c <= LAST_CHANNEL; ++c) {
    const auto i = static_cast<std::size_t>(c);
    EXPECT_EQ(words[i], (*sent)[i]) << "channel " << c;
  }
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

}  // namespace
}  // namespace spectro::test
