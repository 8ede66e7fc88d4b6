// Every exported format written and read back by readers of the documented
// layouts (export_readers.h), over a table of formats, spectra, exposures and
// calibrations: each file gives back its 256 counts, its live and real time,
// its start and its calibration or none; every N42 file is valid against the
// standard's rules (n42_subset.xsd), and a spectrum of exposure 0 gets none.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "spectro_tool/export_formats.h"
#include "support/case_name.h"
#include "tool/export_readers.h"
#include "tool/n42_schema.h"
#include "tool/tool_fixture.h"

namespace spectro::tool {

// gtest prints the format by its name in the table's messages.
void PrintTo(FileFormat format, std::ostream* os) { *os << NameOf(format); }

namespace test {
namespace {

constexpr std::int64_t kStart = 1767347400;  // 2026-01-02 09:50:00 UTC

struct SpectrumCase {
  std::string name;
  SpectrumWords words;  // word 0, the exposure, is set by the table
  friend void PrintTo(const SpectrumCase& spectrum, std::ostream* os) { *os << spectrum.name; }
};

struct CalibrationCase {
  std::string name;
  std::optional<EnergyCalibration> calibration;
  friend void PrintTo(const CalibrationCase& given, std::ostream* os) { *os << given.name; }
};

SpectrumWords With(std::size_t channel, std::uint16_t count) {
  SpectrumWords words{};
  words[channel] = count;
  return words;
}

std::vector<SpectrumCase> Spectra() {
  return {{"AllZeros", SpectrumWords{}},
          {"OneInChannel1", With(1, 1)},
          {"OneInChannel256", With(256, 1)},
          {"Full", FilledSpectrum(65535)},
          {"Fixture", FixtureSpectrum()}};
}

EnergyCalibration Terms(double a, double b, double c) {
  EnergyCalibration calibration;
  calibration.terms = {a, b, c};
  calibration.origin = "given for the test";
  return calibration;
}

std::vector<CalibrationCase> Calibrations() {
  std::string error;
  const std::optional<EnergyCalibration> fitted =
      FitPeaks({{30, 121.78}, {118.4, 661.66}, {233.7, 1332.49}}, error);
  EXPECT_TRUE(fitted.has_value()) << error;
  return {{"Uncalibrated", std::nullopt},
          {"Linear", Terms(0, 3, 0)},
          {"Quadratic", Terms(-12.5, 2.75, 0.0015)},
          {"FittedToThreePeaks", fitted}};
}

ReadBack ReadExport(FileFormat format, const std::string& text) {
  if (format == FileFormat::Csv) return ReadCsvExport(text);
  if (format == FileFormat::Spe) return ReadSpeExport(text);
  return ReadN42Export(text);
}

using Case = std::tuple<FileFormat, SpectrumCase, std::uint16_t, CalibrationCase>;

std::string CaseTitle(const ::testing::TestParamInfo<Case>& info) {
  const auto& [format, spectrum, exposure, calibration] = info.param;
  return std::string(NameOf(format)) + "_" + spectrum.name + "_Exposure" +
         std::to_string(exposure) + "_" + calibration.name;
}

class ExportRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(ExportRoundTrip, ReadsBackCountsTimesStartAndCalibration) {
  const auto& [format, spectrum, exposure, calibrationCase] = GetParam();
  SpectrumWords words = spectrum.words;
  words[0] = exposure;
  ExportDetails details;
  details.sourceName = "RUN1.SPC";
  details.startTime = kStart;
  details.softwareName = "spectro_tool";
  details.softwareVersion = "1.2.3";
  details.calibration = calibrationCase.calibration;

  std::string refusal;
  const std::optional<std::string> bytes = EncodeAs(format, words, details, refusal);
  if (format == FileFormat::N42 && exposure == 0) {
    EXPECT_FALSE(bytes.has_value()) << "an N42 file of real time 0 is none of the standard's";
    EXPECT_EQ(refusal, N42_ZERO_EXPOSURE_REFUSAL);
    return;
  }
  ASSERT_TRUE(bytes.has_value()) << refusal;

  const ReadBack back = ReadExport(format, *bytes);
  ASSERT_EQ(back.problem, "") << *bytes;

  const std::vector<std::uint32_t> counts(words.begin() + 1, words.end());
  EXPECT_EQ(back.counts, counts);
  EXPECT_EQ(back.liveTime, exposure);
  EXPECT_EQ(back.realTime, exposure);
  EXPECT_EQ(back.start, format == FileFormat::Spe ? "01/02/2026 09:50:00" : "2026-01-02T09:50:00Z");

  // SPE and N42 hold the terms; CSV the energy of each channel.
  const std::optional<EnergyCalibration>& calibration = calibrationCase.calibration;
  if (format != FileFormat::Csv) {
    ASSERT_EQ(back.terms.has_value(), calibration.has_value());
    if (calibration) {
      EXPECT_EQ(*back.terms, calibration->terms) << "the terms read back exactly";
    }
  } else {
    ASSERT_EQ(back.energies.size(), calibration ? 256u : 0u);
    for (std::size_t i = 0; calibration && i < back.energies.size(); ++i) {
      // Channel i + 1 starts at x = i.
      const double x = static_cast<double>(i);
      const auto& t = calibration->terms;
      const double energy = t[0] + t[1] * x + t[2] * x * x;
      EXPECT_NEAR(back.energies[i], energy, 1e-9 * std::max(1.0, std::fabs(energy)))
          << "channel " << i + 1;
    }
  }
  if (format == FileFormat::N42) {
    std::string messages;
    EXPECT_TRUE(ValidN42(*bytes, messages)) << messages;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExportRoundTrip,
    ::testing::Combine(::testing::Values(FileFormat::Csv, FileFormat::Spe, FileFormat::N42),
                       ::testing::ValuesIn(Spectra()),
                       ::testing::Values(std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{65535}),
                       ::testing::ValuesIn(Calibrations())),
    CaseTitle);

// ---- the readers can fail ----

struct Damage {
  std::string name;
  FileFormat format;
  std::string from;  // the first occurrence becomes `to`
  std::string to;
  friend void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }
};

class DamagedExports : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedExports, AreNoneOfTheLayout) {
  ExportDetails details;
  details.sourceName = "RUN1.SPC";
  details.softwareName = "spectro_tool";
  details.softwareVersion = "1.2.3";
  details.calibration = Terms(0, 3, 0);
  std::string refusal;
  std::string text = EncodeAs(GetParam().format, FixtureSpectrum(), details, refusal).value();
  const std::size_t at = text.find(GetParam().from);
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  text.replace(at, GetParam().from.size(), GetParam().to);
  const ReadBack back = ReadExport(GetParam().format, text);
  EXPECT_NE(back.problem, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedExports,
    ::testing::Values(
        Damage{"CsvTimesAfterTheTable", FileFormat::Csv, "LiveTime,600\r\n", ""},
        Damage{"CsvLfOnly", FileFormat::Csv, "RealTime,600\r\n", "RealTime,600\n"},
        Damage{"CsvCommaInTheRemark", FileFormat::Csv, "Remark,channel", "Remark,a,channel"},
        Damage{"CsvChannelSkipped", FileFormat::Csv, "\r\n2,3,0\r\n", "\r\n3,3,0\r\n"},
        Damage{"CsvNoEnergy", FileFormat::Csv, "\r\n2,3,0\r\n", "\r\n2,0\r\n"},
        Damage{"SpeNoTimes", FileFormat::Spe, "$MEAS_TIM:\r\n600 600\r\n", ""},
        Damage{"SpeFitDisagrees", FileFormat::Spe, "$ENER_FIT:\r\n0 3\r\n",
               "$ENER_FIT:\r\n0 4\r\n"},
        Damage{"SpeTwoTerms", FileFormat::Spe, "3\r\n0 3 0 keV", "2\r\n0 3 keV"},
        Damage{"N42NoReference", FileFormat::N42, " energyCalibrationReference=\"", " x=\""},
        Damage{"N42TwoCoefficients", FileFormat::N42, "<CoefficientValues>0 3 0",
               "<CoefficientValues>0 3"}),
    CaseName());

}  // namespace
}  // namespace test
}  // namespace spectro::tool
