// spectro_tool net, sum and subtract run as processes: usage and data errors
// with their codes and messages and nothing written, the sum's file, the
// subtracted spectrum's files (its N42 valid against the schema), and `net`
// on a subtracted CSV file giving what it gives on the two spectra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files/spectrum_format.h"
#include "support/case_name.h"
#include "support/poisson_draws.h"
#include "tool/n42_schema.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

namespace fs = std::filesystem;

// A peak on a falling continuum over `exposure` seconds, drawn with `seed`.
SpectrumWords Drawn(std::uint16_t exposure, double peak, std::uint64_t seed) {
  spectro::test::PoissonDraws draws(seed);
  SpectrumWords words{};
  words[0] = exposure;
  for (int c = 1; c <= 256; ++c) {
    const double perSecond =
        0.4 * std::exp(-c / 80.0) + 0.02 + peak * std::exp(-0.5 * (c - 118) * (c - 118) / 12.0);
    words[static_cast<std::size_t>(c)] =
        static_cast<std::uint16_t>(draws.Draw(perSecond * exposure));
  }
  return words;
}

class AnalysisProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    gross_ = Drawn(600, 0.05, 1);
    background_ = Drawn(3600, 0.0, 2);
    WriteBytes(scratch_ / "RUN1.SPC", SpcFileBytes(gross_));
    WriteBytes(scratch_ / "run2.dat", DatFileText(Drawn(300, 0.05, 3)));
    WriteBytes(scratch_ / "BG.SPC", SpcFileBytes(background_));
    SpectrumWords saturated = gross_;
    saturated[130] = 65535;
    WriteBytes(scratch_ / "SAT.SPC", SpcFileBytes(saturated));
    SpectrumWords big{};
    big[0] = 60000;
    big[57] = 40000;
    WriteBytes(scratch_ / "BIG.SPC", SpcFileBytes(big));
    SpectrumWords unexposed = background_;
    unexposed[0] = 0;
    WriteBytes(scratch_ / "ZERO.SPC", SpcFileBytes(unexposed));
    WriteBytes(scratch_ / "notes.csv", "LiveTime,600\r\n");
  }

  ToolRun Tool(const std::vector<std::string>& args) { return RunTool(args, scratch_.path()); }

  ScratchDirectory scratch_;
  SpectrumWords gross_{};
  SpectrumWords background_{};
};

struct BadAnalysis {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
  std::string message;
};

class BadAnalysisRun : public AnalysisProcess, public ::testing::WithParamInterface<BadAnalysis> {};

TEST_P(BadAnalysisRun, FailsWithItsCodeAndMessageAndWritesNothing) {
  ExpectRefused(GetParam().args, scratch_.path(), GetParam().exitCode, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BadAnalysisRun,
    ::testing::Values(
        BadAnalysis{"NoRoi",
                    {"net", "RUN1.SPC", "--sides", "5"},
                    2,
                    "net needs the region of interest: --roi A:B"},
        BadAnalysis{"NoBackground",
                    {"net", "RUN1.SPC", "--roi", "110:126"},
                    2,
                    "net needs the background: side regions (--sides W or --sides L,R), a "
                    "background spectrum (--background FILE), or both"},
        BadAnalysis{"SidesPastTheEnd",
                    {"net", "RUN1.SPC", "--roi", "250:254", "--sides", "3"},
                    2,
                    "--sides: the right side region of 3 channels would end after channel 256"},
        BadAnalysis{"LinearWithOneSide",
                    {"net", "RUN1.SPC", "--roi", "110:126", "--sides", "0,5"},
                    2,
                    "--continuum linear needs a side region on both sides"},
        BadAnalysis{"UnknownContinuum",
                    {"net", "RUN1.SPC", "--roi", "110:126", "--sides", "5", "--continuum", "step"},
                    2,
                    "--continuum 'step' is neither flat nor linear"},
        BadAnalysis{"NegativeK",
                    {"net", "RUN1.SPC", "--roi", "110:126", "--sides", "5", "--k-alpha", "-1"},
                    2,
                    "--k-alpha '-1' is not a decimal number above 0 up to 10"},
        BadAnalysis{"ZeroSensitivity",
                    {"net", "RUN1.SPC", "--roi", "110:126", "--sides", "5", "--sensitivity", "0"},
                    2,
                    "--sensitivity '0' is not a decimal number above 0"},
        BadAnalysis{"JsonAndCsv",
                    {"net", "RUN1.SPC", "--roi", "110:126", "--sides", "5", "--json", "--csv"},
                    2,
                    "--json and --csv both choose the output: give one of them"},
        BadAnalysis{"NetOptionForInfo",
                    {"info", "RUN1.SPC", "--sides", "5"},
                    2,
                    "info has no option --sides"},
        BadAnalysis{"SubtractedCsvWithBackground",
                    {"net", "notes.csv", "--roi", "110:126", "--background", "BG.SPC"},
                    2,
                    "notes.csv is a subtracted spectrum that holds its background"},
        BadAnalysis{"SubtractIntoSpc",
                    {"subtract", "RUN1.SPC", "BG.SPC", "NET.SPC"},
                    2,
                    "NET.SPC: a subtracted spectrum has net counts that may be negative or "
                    "fractional, with uncertainties: it is written as .csv or .n42"},
        BadAnalysis{
            "SumWithoutOut", {"sum", "RUN1.SPC"}, 2, "sum needs at least one IN and the OUT"},
        // Data errors.
        BadAnalysis{"SaturatedRoi",
                    {"net", "SAT.SPC", "--roi", "125:135", "--sides", "4"},
                    1,
                    "SAT.SPC: channel 130 holds 65535, the most a channel counts: it may have "
                    "overflowed (saturated)"},
        BadAnalysis{"SaturatedSide",
                    {"net", "SAT.SPC", "--roi", "110:126", "--sides", "4"},
                    1,
                    "SAT.SPC: channel 130 holds 65535"},
        BadAnalysis{"ZeroExposureBackground",
                    {"net", "RUN1.SPC", "--roi", "110:126", "--background", "ZERO.SPC"},
                    1,
                    "ZERO.SPC: exposure 0 s, so it cannot be scaled to RUN1.SPC"},
        BadAnalysis{"ZeroExposure",
                    {"net", "ZERO.SPC", "--roi", "110:126", "--sides", "4"},
                    1,
                    "ZERO.SPC: exposure 0 s, so there is no rate"},
        BadAnalysis{"NotASubtractedCsv",
                    {"net", "notes.csv", "--roi", "110:126", "--sides", "4"},
                    1,
                    "notes.csv: not a subtracted spectrum as spectro_tool subtract writes it"},
        BadAnalysis{"SumOverflows",
                    {"sum", "BIG.SPC", "BIG.SPC", "SUM.SPC"},
                    1,
                    "the sum of 2 spectra: the exposures add up to 120000 s"},
        BadAnalysis{"SumOfASaturatedRun",
                    {"sum", "RUN1.SPC", "SAT.SPC", "SUM.SPC"},
                    1,
                    "SAT.SPC: channel 130 holds 65535"},
        BadAnalysis{"SubtractAZeroExposure",
                    {"subtract", "RUN1.SPC", "ZERO.SPC", "net.csv"},
                    1,
                    "ZERO.SPC: exposure 0 s, so it cannot be scaled to RUN1.SPC"}),
    CaseName());

TEST_F(AnalysisProcess, SumHoldsTheChannelSums) {
  const ToolRun run = Tool({"sum", "RUN1.SPC", "run2.dat", "RUN1.SPC", "SUM.SPC"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string bytes = ReadBytes(scratch_ / "SUM.SPC");
  ASSERT_EQ(bytes.size(), 514u);
  const SpectrumWords second = Drawn(300, 0.05, 3);
  for (std::size_t word = 0; word < SPECTRUM_WORDS; ++word) {
    const unsigned value = static_cast<unsigned char>(bytes[2 * word]) |
                           static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * word + 1]))
                               << 8;
    EXPECT_EQ(value, 2u * gross_[word] + second[word]) << "word " << word;
  }
}

TEST_F(AnalysisProcess, NetReadsASubtractedCsvAsTheTwoSpectra) {
  ASSERT_EQ(Tool({"subtract", "RUN1.SPC", "BG.SPC", "net.csv"}).exitCode, 0);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--sides", "5,7"}}) {
    std::vector<std::string> fromFiles = {"net",   "RUN1.SPC", "--background", "BG.SPC",
                                          "--roi", "110:126",  "--csv"};
    std::vector<std::string> fromCsv = {"net", "net.csv", "--roi", "110:126", "--csv"};
    fromFiles.insert(fromFiles.end(), options.begin(), options.end());
    fromCsv.insert(fromCsv.end(), options.begin(), options.end());
    const ToolRun files = Tool(fromFiles);
    const ToolRun csv = Tool(fromCsv);
    ASSERT_EQ(files.exitCode, 0) << files.err;
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // The same line of numbers, after the file's name.
    const auto numbers = [](const std::string& out) {
      const std::string line = out.substr(out.find('\n') + 1);
      return line.substr(line.find(','));
    };
    EXPECT_EQ(numbers(csv.out), numbers(files.out));
  }
}

TEST_F(AnalysisProcess, SubtractedN42IsValidAndHoldsTheNetSpectrum) {
  const ToolRun run = Tool({"subtract", "RUN1.SPC", "BG.SPC", "net.n42"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string xml = ReadBytes(scratch_ / "net.n42");
  std::string messages;
  EXPECT_TRUE(ValidN42(xml, messages)) << messages;
  for (const char* part :
       {"<MeasurementClassCode>Foreground</MeasurementClassCode>",
        "<MeasurementClassCode>Background</MeasurementClassCode>", "id=\"net-spectrum\"",
        "id=\"net-uncertainty\"", "<LiveTimeDuration>PT3600S</LiveTimeDuration>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  // The net spectrum's first channels, as G - r B.
  const double r = 600.0 / 3600.0;
  const std::size_t net = xml.find("<ChannelData", xml.find("id=\"net-spectrum\""));
  std::istringstream values(xml.substr(xml.find('>', net) + 1));
  for (std::size_t c = 1; c <= 16; ++c) {
    double value = 0;
    values >> value;
    EXPECT_NEAR(value, gross_[c] - r * background_[c], 1e-9) << "channel " << c;
  }
}

TEST_F(AnalysisProcess, NetReportsEveryFileItCan) {
  const ToolRun run = Tool(
      {"net", "RUN1.SPC", "SAT.SPC", "run2.dat", "--roi", "125:135", "--sides", "4", "--json"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("{\"file\": \"RUN1.SPC\", \"roi\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("{\"file\": \"SAT.SPC\", \"error\": \"SAT.SPC: channel 130 holds 65535"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("{\"file\": \"run2.dat\", \"roi\""), std::string::npos) << run.out;
}

}  // namespace
}  // namespace spectro::tool::test
