// Spectrum sums and background subtraction: sums are the channel sums with
// the exposures added, an overflow is named, a spectrum less itself scaled is
// zero within sqrt(2G), and the subtracted CSV file gives back its spectra.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "spectro_tool/analysis/analysis_inputs.h"
#include "spectro_tool/analysis/exposure_uncertainty.h"
#include "spectro_tool/analysis/spectrum_arithmetic.h"
#include "spectro_tool/analysis/subtracted_files.h"
#include "spectro_tool/decimal_text.h"
#include "support/poisson_draws.h"

namespace spectro::tool::test {
namespace {

using spectro::test::PoissonDraws;

SpectrumWords Drawn(PoissonDraws& draws, std::uint16_t exposure, double perSecond) {
  SpectrumWords words{};
  words[0] = exposure;
  for (std::size_t c = 1; c <= 256; ++c)
    words[c] = static_cast<std::uint16_t>(
        draws.Draw(perSecond * exposure * static_cast<double>(1 + c % 7)));
  return words;
}

TEST(SumSpectra, AddsChannelsAndExposures) {
  PoissonDraws draws(3);
  const std::vector<SpectrumWords> runs = {Drawn(draws, 600, 0.1), Drawn(draws, 300, 0.1),
                                           Drawn(draws, 1200, 0.1)};
  std::string error;
  const std::optional<SpectrumWords> sum = SumSpectra(runs, error);
  ASSERT_TRUE(sum.has_value()) << error;
  for (std::size_t word = 0; word < SPECTRUM_WORDS; ++word) {
    EXPECT_EQ((*sum)[word], runs[0][word] + runs[1][word] + runs[2][word]) << "word " << word;
  }
  EXPECT_EQ((*sum)[0], 2100);
}

TEST(SumSpectra, NamesTheChannelThatOverflows) {
  SpectrumWords a{};
  SpectrumWords b{};
  a[57] = 40000;
  b[57] = 30012;
  a[200] = 65534;  // 65534 + 0 fits
  std::string error;
  EXPECT_FALSE(SumSpectra(std::vector<SpectrumWords>{a, b}, error).has_value());
  EXPECT_EQ(error, "channel 57: the counts add up to 70012, more than a channel holds (65535)");
  b[57] = 25535;  // exactly 65535 fits
  EXPECT_TRUE(SumSpectra(std::vector<SpectrumWords>{a, b}, error).has_value()) << error;
  a[0] = 65000;
  b[0] = 536;
  EXPECT_FALSE(SumSpectra(std::vector<SpectrumWords>{a, b}, error).has_value());
  EXPECT_EQ(error, "the exposures add up to 65536 s, more than a spectrum holds (65535 s)");
}

TEST(SaturatedChannels, AreRefusedByName) {
  SpectrumWords words{};
  words[0] = 65535;  // an exposure, not a channel
  words[12] = 65534;
  EXPECT_EQ(SaturationProblem("RUN1.SPC", words, Roi{1, 256}), "");
  words[140] = 65535;
  words[141] = 65535;
  EXPECT_EQ(SaturationProblem("RUN1.SPC", words, Roi{1, 256}),
            "RUN1.SPC: channel 140 holds 65535, the most a channel counts: it may have "
            "overflowed (saturated), so its count is no count and the spectrum is refused");
  EXPECT_EQ(SaturationProblem("RUN1.SPC", words, Roi{1, 139}), "");
}

TEST(SubtractBackground, OfTheSameRunScaledIsZeroWithinItsUncertainty) {
  PoissonDraws draws(4);
  const SpectrumWords gross = Drawn(draws, 600, 0.5);
  // The run as its own background: r = 1, N = 0, u(N) = sqrt(2 G).
  const SubtractedSpectrum self = SubtractBackground(gross, gross);
  EXPECT_DOUBLE_EQ(self.scale, 1.0);
  for (std::size_t c = 1; c <= 256; ++c) {
    EXPECT_DOUBLE_EQ(self.net[c], 0.0);
    EXPECT_NEAR(self.uncertainty[c], std::sqrt(2.0 * gross[c]), 1e-9);
  }
  // The same run as twice the counts in twice the exposure: r = 1/2 scales it
  // back to zero, with u(N) = sqrt(G + G/2) within sqrt(2 G).
  SpectrumWords doubled{};
  for (std::size_t word = 0; word < SPECTRUM_WORDS; ++word)
    doubled[word] = static_cast<std::uint16_t>(2 * gross[word]);
  const SubtractedSpectrum scaled = SubtractBackground(gross, doubled);
  EXPECT_DOUBLE_EQ(scaled.scale, 0.5);
  for (std::size_t c = 1; c <= 256; ++c) {
    EXPECT_DOUBLE_EQ(scaled.net[c], 0.0) << "channel " << c;
    EXPECT_NEAR(scaled.uncertainty[c], std::sqrt(1.5 * gross[c]), 1e-9);
    EXPECT_LE(scaled.uncertainty[c], std::sqrt(2.0 * gross[c]));
  }
  // u(r) from both exposures' whole seconds: u_rel^2(r) = u_rel^2(t_g) + u_rel^2(t_b).
  const double u = EXPOSURE_UNCERTAINTY_S;
  EXPECT_NEAR(scaled.scaleUncertainty, 0.5 * std::hypot(u / 600, u / 1200), 1e-15);
  EXPECT_NEAR(u, 0.5 / std::sqrt(3.0), 1e-16);
}

TEST(SubtractedCsv, GivesBackItsSpectra) {
  PoissonDraws draws(5);
  const SpectrumWords gross = Drawn(draws, 600, 0.3);
  const SpectrumWords background = Drawn(draws, 3600, 0.2);
  const SubtractedSpectrum s = SubtractBackground(gross, background);
  ExportDetails details;
  details.sourceName = "RUN1.SPC";
  details.startTime = 1767347400;
  const std::string csv = EncodeSubtractedCsv(s, details, "BG, long.SPC");
  EXPECT_EQ(csv.substr(0, csv.find("Remark")),
            "LiveTime,600\r\nRealTime,600\r\nStartTime,2026-01-02T09:50:00Z\r\n"
            "BackgroundLiveTime,3600\r\nScale,0.16666666666666666\r\nScaleUncertainty," +
                ShortestDecimal(s.scaleUncertainty) + "\r\n");
  const std::size_t table =
      csv.find("channel,net_counts,uncertainty,gross_counts,background_counts\r\n");
  ASSERT_NE(table, std::string::npos);
  // The remark stays one field: the comma in the name is gone.
  const std::string remark = csv.substr(csv.find("Remark,") + 7, table - csv.find("Remark,") - 9);
  EXPECT_EQ(remark.find(','), std::string::npos) << remark;
  EXPECT_NE(
      csv.find("\r\n1," + ShortestDecimal(s.net[1]) + "," + ShortestDecimal(s.uncertainty[1]) +
               "," + std::to_string(gross[1]) + "," + std::to_string(background[1]) + "\r\n"),
      std::string::npos);

  SpectrumWords g{};
  SpectrumWords b{};
  std::string error;
  ASSERT_TRUE(DecodeSubtractedCsv(csv, g, b, error)) << error;
  EXPECT_EQ(g, gross);
  EXPECT_EQ(b, background);
  // LF line ends, as a spreadsheet may save it, read the same.
  std::string lf = csv;
  for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
    lf.erase(at, 1);
  ASSERT_TRUE(DecodeSubtractedCsv(lf, g, b, error)) << error;
  EXPECT_EQ(g, gross);
}

TEST(SubtractedCsv, RefusesOtherFiles) {
  const SubtractedSpectrum s = SubtractBackground(SpectrumWords{600}, SpectrumWords{600});
  const std::string csv = EncodeSubtractedCsv(s, ExportDetails{}, "BG.SPC");
  const auto refused = [](const std::string& text, const std::string& why) {
    SpectrumWords g{};
    SpectrumWords b{};
    std::string error;
    EXPECT_FALSE(DecodeSubtractedCsv(text, g, b, error));
    EXPECT_NE(error.find(why), std::string::npos) << error;
  };
  refused("LiveTime,600\r\nRealTime,600\r\n", "fewer lines");
  std::string edited = csv;
  edited.replace(edited.find("BackgroundLiveTime,600"), 22, "BackgroundLiveTime,0");
  refused(edited, "BackgroundLiveTime");
  edited = csv;
  edited.replace(edited.find("\r\n12,0,0,0,0\r\n"), 14, "\r\n12,0,0,0,70000\r\n");
  refused(edited, "line 20 must be channel 12");
  edited = csv;
  edited.replace(edited.find("channel,net_counts"), 7, "kanal");
  refused(edited, "line 8 must be the header");
}

}  // namespace
}  // namespace spectro::tool::test
