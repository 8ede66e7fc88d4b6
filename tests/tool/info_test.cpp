// The figures of `info`, the ROI and the command line, as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spectro_tool/command_line.h"
#include "spectro_tool/info_report.h"
#include "spectro_tool/roi.h"
#include "spectro_tool/spectrum_figures.h"
#include "support/case_name.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

// ---- ROI ----

struct RoiCase {
  std::string name;
  std::string text;
  std::optional<Roi> roi;
  std::string error;
};

class RoiParsing : public ::testing::TestWithParam<RoiCase> {};

TEST_P(RoiParsing, TakesTwoChannelsInOrder) {
  std::string error;
  const std::optional<Roi> roi = ParseRoi(GetParam().text, error);
  ASSERT_EQ(roi.has_value(), GetParam().roi.has_value()) << error;
  if (roi) {
    EXPECT_EQ(roi->first, GetParam().roi->first);
    EXPECT_EQ(roi->last, GetParam().roi->last);
  } else {
    EXPECT_EQ(error, GetParam().error);
  }
}

const std::string kNotAB = " is not A:B, two channel numbers in decimal digits";
const std::string kRange = ": channels run from 1 to 256";

INSTANTIATE_TEST_SUITE_P(
    Texts, RoiParsing,
    ::testing::Values(RoiCase{"Whole", "1:256", Roi{1, 256}, ""},
                      RoiCase{"OneChannel", "7:7", Roi{7, 7}, ""},
                      RoiCase{"Peak", "120:140", Roi{120, 140}, ""},
                      RoiCase{"LeadingZeros", "007:0140", Roi{7, 140}, ""},
                      RoiCase{"Reversed", "140:120", std::nullopt,
                              "--roi '140:120': the first channel comes after the last"},
                      RoiCase{"Zero", "0:10", std::nullopt, "--roi '0:10'" + kRange},
                      RoiCase{"PastTheLast", "10:257", std::nullopt, "--roi '10:257'" + kRange},
                      RoiCase{"Huge", "1:99999999999999999999", std::nullopt,
                              "--roi '1:99999999999999999999'" + kRange},
                      RoiCase{"NoColon", "120", std::nullopt,
                              "--roi '120' is not A:B, two channels separated by a colon"},
                      RoiCase{"Empty", "", std::nullopt,
                              "--roi '' is not A:B, two channels separated by a colon"},
                      RoiCase{"MissingFirst", ":140", std::nullopt, "--roi ':140'" + kNotAB},
                      RoiCase{"Negative", "-1:5", std::nullopt, "--roi '-1:5'" + kNotAB},
                      RoiCase{"Plus", "+1:5", std::nullopt, "--roi '+1:5'" + kNotAB},
                      RoiCase{"Spaces", "1: 5", std::nullopt, "--roi '1: 5'" + kNotAB},
                      RoiCase{"Fraction", "1.5:5", std::nullopt, "--roi '1.5:5'" + kNotAB},
                      RoiCase{"TwoColons", "1:5:9", std::nullopt, "--roi '1:5:9'" + kNotAB}),
    CaseName());

// ---- figures ----

TEST(Figures, OfTheFixture) {
  const SpectrumFigures f = ComputeFigures(FixtureSpectrum(), Roi{2, 128});
  EXPECT_EQ(f.exposure, 600);
  EXPECT_EQ(f.totalCounts, 5u + 65535u + 1234u + 7u);
  ASSERT_TRUE(f.countsPerSecond.has_value());
  EXPECT_DOUBLE_EQ(*f.countsPerSecond, 66781.0 / 600.0);
  EXPECT_EQ(f.peakChannel, 3);
  EXPECT_EQ(f.peakCounts, 65535);
  EXPECT_EQ(f.roiSum, 65535u + 1234u);
}

struct RoiSumCase {
  std::string name;
  Roi roi;
  std::uint32_t sum;
};

class RoiSums : public ::testing::TestWithParam<RoiSumCase> {};

TEST_P(RoiSums, IncludeBothEnds) {
  EXPECT_EQ(SumChannels(FixtureSpectrum(), GetParam().roi), GetParam().sum);
}

INSTANTIATE_TEST_SUITE_P(Regions, RoiSums,
                         ::testing::Values(RoiSumCase{"FirstChannel", {1, 1}, 5},
                                           RoiSumCase{"LastChannel", {256, 256}, 7},
                                           RoiSumCase{"EmptyChannel", {2, 2}, 0},
                                           RoiSumCase{"UpToAPeak", {4, 128}, 1234},
                                           RoiSumCase{"AfterAPeak", {129, 255}, 0},
                                           RoiSumCase{"All", {1, 256}, 66781}),
                         CaseName());

TEST(Figures, ExposureWordIsNoChannel) {
  SpectrumWords words{};
  words[0] = 65535;
  const SpectrumFigures f = ComputeFigures(words, std::nullopt);
  EXPECT_EQ(f.totalCounts, 0u);
  EXPECT_FALSE(f.peakChannel.has_value());
  EXPECT_DOUBLE_EQ(f.countsPerSecond.value_or(-1.0), 0.0);
}

TEST(Figures, NoRateWithoutExposure) {
  SpectrumWords words = FixtureSpectrum();
  words[0] = 0;
  EXPECT_FALSE(ComputeFigures(words, std::nullopt).countsPerSecond.has_value());
}

TEST(Figures, PeakIsTheFirstOfEqualChannels) {
  SpectrumWords words{};
  words[200] = 9;
  words[40] = 9;
  words[41] = 8;
  const SpectrumFigures f = ComputeFigures(words, std::nullopt);
  EXPECT_EQ(f.peakChannel, 40);
  EXPECT_EQ(f.peakCounts, 9);
}

// ---- the report ----

std::vector<InfoEntry> Entries() {
  SpectrumWords idle{};
  return {
      InfoEntry{"RUN1.SPC", FileFormat::Spc, ComputeFigures(FixtureSpectrum(), Roi{2, 128}), ""},
      InfoEntry{"gone.dat", FileFormat::Dat, std::nullopt, "gone.dat: No such file or directory"},
      InfoEntry{"idle \"q\".dat", FileFormat::Dat, ComputeFigures(idle, std::nullopt), ""},
  };
}

TEST(InfoReport, TextHasABlockForEachFileRead) {
  EXPECT_EQ(InfoText(Entries()),
            "RUN1.SPC\n"
            "  format:         .SPC\n"
            "  exposure:       600 s\n"
            "  total counts:   66781\n"
            "  counts/s:       111.302\n"
            "  peak channel:   3 (65535 counts)\n"
            "  ROI 2:128:      66769 counts\n"
            "\n"
            "idle \"q\".dat\n"
            "  format:         .dat\n"
            "  exposure:       0 s\n"
            "  total counts:   0\n"
            "  counts/s:       n/a (exposure 0)\n"
            "  peak channel:   none (every channel is empty)\n");
}

TEST(InfoReport, JsonHasAnObjectForEachFile) {
  EXPECT_EQ(InfoJson(Entries()),
            "[\n"
            "  {\"file\": \"RUN1.SPC\", \"format\": \"spc\", \"exposure_s\": 600, "
            "\"total_counts\": 66781, \"counts_per_second\": 111.30166666666666, "
            "\"peak_channel\": 3, \"peak_counts\": 65535, "
            "\"roi\": {\"first\": 2, \"last\": 128, \"sum\": 66769}},\n"
            "  {\"file\": \"gone.dat\", \"error\": \"gone.dat: No such file or directory\"},\n"
            "  {\"file\": \"idle \\\"q\\\".dat\", \"format\": \"dat\", \"exposure_s\": 0, "
            "\"total_counts\": 0, \"counts_per_second\": null, \"peak_channel\": null, "
            "\"peak_counts\": 0}\n"
            "]\n");
  EXPECT_EQ(InfoJson({}), "[]\n");
}

// ---- the command line ----

struct CommandLineCase {
  std::string name;
  std::vector<std::string_view> args;
  bool ok;
  std::string error;
};

class CommandLines : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLines, AreUsageErrorsOrNot) {
  CommandLine line;
  std::string error;
  EXPECT_EQ(ParseCommandLine(GetParam().args, line, error), GetParam().ok) << error;
  if (!GetParam().ok) {
    EXPECT_EQ(error, GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLines,
    ::testing::Values(
        CommandLineCase{"Info", {"info", "a.SPC", "b.dat"}, true, ""},
        CommandLineCase{"InfoOptions", {"info", "--roi", "1:2", "a.SPC", "--json"}, true, ""},
        CommandLineCase{"RoiWithEquals", {"info", "--roi=1:2", "a.SPC"}, true, ""},
        CommandLineCase{"Convert", {"convert", "a.SPC", "a.n42"}, true, ""},
        CommandLineCase{
            "ConvertInto", {"convert", "--to", "csv", "a.SPC", "b.dat", "out"}, true, ""},
        CommandLineCase{
            "PlotOptions", {"plot", "a.SPC", "a.png", "--log", "--roi", "3:4"}, true, ""},
        CommandLineCase{"DashDashEndsOptions", {"info", "--", "--roi.SPC"}, true, ""},
        CommandLineCase{
            "ConvertCalibrated", {"convert", "a.SPC", "a.n42", "--calibration", "0,3"}, true, ""},
        CommandLineCase{"NegativeOffsetAsTheNextArgument",
                        {"convert", "a.SPC", "a.spe", "--calibration", "-2.5,3"},
                        true,
                        ""},
        CommandLineCase{
            "PlotPeaks", {"plot", "--peak", "1=3", "a.SPC", "--peak=9=20", "a.png"}, true, ""},
        CommandLineCase{"CalibrationTwice",
                        {"convert", "a.SPC", "a.csv", "--calibration", "0,3", "--calibration=0,4"},
                        false,
                        "--calibration is given twice"},
        CommandLineCase{"CalibrationForInfo",
                        {"info", "a.SPC", "--calibration", "0,3"},
                        false,
                        "info has no option --calibration"},
        CommandLineCase{
            "PeakForInfo", {"info", "a.SPC", "--peak", "1=3"}, false, "info has no option --peak"},
        CommandLineCase{"BadCalibration",
                        {"convert", "a.SPC", "a.csv", "--calibration", "0;3"},
                        false,
                        "--calibration '0;3' is not A,B or A,B,C: two or three decimal numbers, "
                        "keV at the start of channel 1, keV per channel and keV per channel "
                        "squared"},
        CommandLineCase{"OnePeak",
                        {"plot", "a.SPC", "a.png", "--peak", "1=3"},
                        false,
                        "--peak needs a second peak: one --peak CHANNEL=KEV for each of two or "
                        "more peaks"},
        CommandLineCase{
            "PeaksAndCoefficients",
            {"plot", "a.SPC", "a.png", "--peak", "1=3", "--calibration", "0,1", "--peak", "2=6"},
            false,
            "--calibration and --peak both give the calibration: give one of them"},
        CommandLineCase{"PeaksThatFall",
                        {"convert", "a.SPC", "a.csv", "--peak", "1=30", "--peak", "2=6"},
                        false,
                        "--peak: the fit of the peaks falls somewhere; the energy must rise from "
                        "the start of channel 1 to the end of channel 256 (are the peaks' "
                        "channels and energies in the same order?)"},
        CommandLineCase{"PeakWithoutValue",
                        {"convert", "a.SPC", "a.csv", "--peak"},
                        false,
                        "--peak needs a value"},
        CommandLineCase{"Help", {"--help"}, true, ""},
        CommandLineCase{"CommandHelp", {"plot", "--help"}, true, ""},
        CommandLineCase{"Version", {"--version"}, true, ""},
        CommandLineCase{"Nothing", {}, false, "no command given"},
        CommandLineCase{"UnknownCommand", {"show", "a.SPC"}, false, "unknown command 'show'"},
        CommandLineCase{
            "UnknownOption", {"--no-such-option"}, false, "unknown option --no-such-option"},
        CommandLineCase{
            "UnknownCommandOption", {"info", "--fast", "a.SPC"}, false, "unknown option --fast"},
        CommandLineCase{"OptionOfAnotherCommand",
                        {"info", "--log", "a.SPC"},
                        false,
                        "info has no option --log"},
        CommandLineCase{"ToForPlot",
                        {"plot", "--to", "csv", "a.SPC", "a.png"},
                        false,
                        "plot has no option --to"},
        CommandLineCase{"RoiTwice",
                        {"info", "--roi", "1:2", "--roi", "3:4", "a.SPC"},
                        false,
                        "--roi is given twice"},
        CommandLineCase{
            "RoiWithoutValue", {"info", "a.SPC", "--roi"}, false, "--roi needs a value"},
        CommandLineCase{"BadRoi",
                        {"info", "a.SPC", "--roi", "0:3"},
                        false,
                        "--roi '0:3': channels run from 1 to 256"},
        CommandLineCase{
            "JsonWithValue", {"info", "a.SPC", "--json=yes"}, false, "--json takes no value"},
        CommandLineCase{"UnknownFormat",
                        {"convert", "--to", "xml", "a.SPC", "out"},
                        false,
                        "--to 'xml' is none of spc, dat, csv, spe, n42"},
        CommandLineCase{
            "InfoWithoutFile", {"info", "--json"}, false, "info needs at least one FILE"},
        CommandLineCase{"ConvertOneArgument",
                        {"convert", "a.SPC"},
                        false,
                        "convert needs exactly IN and OUT (several inputs go with --to FORMAT)"},
        CommandLineCase{"ConvertThreeArguments",
                        {"convert", "a.SPC", "b.dat", "c.csv"},
                        false,
                        "convert needs exactly IN and OUT (several inputs go with --to FORMAT)"},
        CommandLineCase{"ConvertIntoWithoutInput",
                        {"convert", "--to", "spe", "out"},
                        false,
                        "convert --to FORMAT needs at least one IN and the DIR"},
        CommandLineCase{
            "PlotWithoutPicture", {"plot", "a.SPC"}, false, "plot needs exactly FILE and OUT.png"},
        CommandLineCase{
            "VersionWithMore", {"--version", "x"}, false, "--version takes no arguments"}),
    CaseName());

TEST(CommandLines, KeepOperandsInOrderAndOptionValues) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"convert", "b.dat", "--to=SPE", "a.SPC", "out"}, line, error));
  EXPECT_EQ(line.action, Action::Convert);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"b.dat", "a.SPC", "out"}));
  EXPECT_EQ(line.to, FileFormat::Spe);
  ASSERT_TRUE(ParseCommandLine({"plot", "a.SPC", "--log", "p.png", "--roi", "5:9"}, line, error));
  EXPECT_EQ(line.action, Action::Plot);
  EXPECT_TRUE(line.logScale);
  ASSERT_TRUE(line.roi.has_value());
  EXPECT_EQ(line.roi->first, 5);
  EXPECT_EQ(line.roi->last, 9);
  ASSERT_TRUE(ParseCommandLine({"info", "--", "--json"}, line, error));
  EXPECT_FALSE(line.json);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"--json"}));
  EXPECT_FALSE(line.calibration.has_value());
}

TEST(CommandLines, CalibrationOrPeaksBecomeOneCalibration) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(
      ParseCommandLine({"convert", "a.SPC", "--calibration=-1.5,3,0.25", "a.spe"}, line, error));
  ASSERT_TRUE(line.calibration.has_value());
  EXPECT_EQ(line.calibration->terms, (std::array<double, 3>{-1.5, 3, 0.25}));
  EXPECT_EQ(line.operands, (std::vector<std::string>{"a.SPC", "a.spe"}));
  // Channels 1 and 3, their middles at x = 0.5 and 2.5: 3 keV per channel from 0.
  ASSERT_TRUE(ParseCommandLine({"plot", "a.SPC", "a.png", "--peak", "1=1.5", "--peak", "3=7.5"},
                               line, error))
      << error;
  ASSERT_TRUE(line.calibration.has_value());
  EXPECT_NEAR(line.calibration->terms[0], 0, 1e-12);
  EXPECT_NEAR(line.calibration->terms[1], 3, 1e-12);
  EXPECT_EQ(line.peaks.size(), 2u);
}

}  // namespace
}  // namespace spectro::tool::test
