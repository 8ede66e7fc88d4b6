#include "state/acquisition_state.h"

#include <gtest/gtest.h>

#include "support/state_fixture.h"

namespace spectro::test {
namespace {

TEST(AcquisitionStateStartup, GivesTheStartupValues) {
  ZeroProgramState();
  acquiring = countOverflow = lineError = true;
  reportArmed = true;
  spectrum[17] = 5;
  zoom = 64;

  ClearRunFlags();
  SetStartupValues();

  EXPECT_FALSE(acquiring.load());
  EXPECT_FALSE(countOverflow.load());
  EXPECT_FALSE(lineError.load());
  EXPECT_FALSE(reportArmed);
  EXPECT_FALSE(readoutMode.load());
  EXPECT_FALSE(readoutDone.load());
  EXPECT_EQ(zoom, 1);
  EXPECT_EQ(marker1, 1);
  EXPECT_EQ(marker2, 256);
  EXPECT_EQ(marker1Drawn, 2);
  EXPECT_EQ(marker2Drawn, 255);
  EXPECT_FALSE(marker1Active);
  EXPECT_FALSE(marker2Active);
  EXPECT_EQ(ReadSharedSpectrum(), (std::array<std::uint16_t, SPECTRUM_WORDS>{}));
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i) {
    ASSERT_EQ(barHeight[i], 0) << i;
    ASSERT_EQ(drawnHeight[i], 1) << i;
  }
  EXPECT_EQ(exposureTarget, 0);
  EXPECT_EQ(readoutIndex.load(), 0);
  EXPECT_EQ(readoutPhase.load(), 0);
}

using ExposureTest = StateTest;

TEST_F(ExposureTest, SecondsStopAt65535) {
  spectrum[0] = 65534;
  EXPECT_EQ(AddExposureSecond(), 65535);
  EXPECT_EQ(AddExposureSecond(), 65535);
  EXPECT_EQ(spectrum[0].load(), 65535);
}

TEST_F(ExposureTest, ClearSpectrumClearsEveryWord) {
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    spectrum[i] = static_cast<std::uint16_t>(i + 1);
  ClearSpectrum();
  EXPECT_EQ(ReadSharedSpectrum(), (std::array<std::uint16_t, SPECTRUM_WORDS>{}));
}

}  // namespace
}  // namespace spectro::test
