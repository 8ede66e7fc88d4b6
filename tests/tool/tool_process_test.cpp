// spectro_tool run as a process: exit codes and messages for bad input,
// nothing written when a command fails, the files it writes when it works, and
// an input name that turns into a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "spectro_tool/export_formats.h"
#include "spectro_tool/plot_layout.h"
#include "support/case_name.h"
#include "support/fifo_swap.h"
#include "support/png_image.h"
#include "support/process.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

namespace fs = std::filesystem;

const std::string kVersion = SPECTRO_TOOL_TEST_VERSION;

class ToolProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const SpectrumWords words = FixtureSpectrum();
    WriteBytes(scratch_ / "RUN1.SPC", SpcFileBytes(words));
    WriteBytes(scratch_ / "RUN1.dat", DatFileText(words));
    WriteBytes(scratch_ / "run2.dat", DatFileText(words));
    WriteBytes(scratch_ / "short.SPC", SpcFileBytes(words).substr(0, 513));
    WriteBytes(scratch_ / "long.SPC", SpcFileBytes(words) + std::string(86, 'x'));
    WriteBytes(scratch_ / "bad.dat", "five\r\n");
    SpectrumWords unexposed = FixtureSpectrum();
    unexposed[0] = 0;
    WriteBytes(scratch_ / "NOTIME.SPC", SpcFileBytes(unexposed));
    WriteBytes(scratch_ / "notes.txt", "600\r\n");
    WriteBytes(scratch_ / "old.n42", "<RadInstrumentData/>");
    WriteBytes(scratch_ / "old.spe", "$SPEC_ID:\r\n");
    WriteBytes(scratch_ / "old.csv", "old");
    fs::create_directory(scratch_ / "out");
    fs::create_directory(scratch_ / "adir.SPC");
    fs::create_directory(scratch_ / "adir.csv");
    fs::create_directory(scratch_ / "adir.png");
    fs::create_directories(scratch_ / "busy" / "RUN1.csv");
  }

  ToolRun Run(const std::vector<std::string>& args) { return RunTool(args, scratch_.path()); }

  // What a file written from RUN1.SPC holds in `format`.
  std::string Expected(FileFormat format,
                       const std::optional<EnergyCalibration>& calibration = std::nullopt) {
    struct stat info {};
    EXPECT_EQ(stat((scratch_ / "RUN1.SPC").c_str(), &info), 0);
    ExportDetails details;
    details.sourceName = "RUN1.SPC";
    details.startTime = info.st_mtim.tv_sec - 600;
    details.softwareName = "spectro_tool";
    details.softwareVersion = kVersion;
    details.calibration = calibration;
    std::string refusal;
    return EncodeAs(format, FixtureSpectrum(), details, refusal).value_or(refusal);
  }

  ScratchDirectory scratch_;
};

struct BadRun {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
  std::string message;  // a part of stderr
  friend void PrintTo(const BadRun& run, std::ostream* os) { *os << run.name; }
};

class BadInput : public ToolProcess, public ::testing::WithParamInterface<BadRun> {};

TEST_P(BadInput, FailsWithItsCodeAndMessageAndWritesNothing) {
  ExpectRefused(GetParam().args, scratch_.path(), GetParam().exitCode, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BadInput,
    ::testing::Values(
        // Usage errors.
        BadRun{"NoArguments", {}, 2, "no command given"},
        BadRun{"UnknownOption", {"--no-such-option"}, 2, "unknown option --no-such-option"},
        BadRun{"UnknownCommand", {"show", "RUN1.SPC"}, 2, "unknown command 'show'"},
        BadRun{"OptionOfAnotherCommand",
               {"convert", "RUN1.SPC", "x.csv", "--log"},
               2,
               "convert has no option --log"},
        BadRun{"UnknownExtension",
               {"info", "notes.txt"},
               2,
               "notes.txt: unknown extension .txt; spectrum files to read are .SPC, .dat or .live"},
        BadRun{"NoExtension",
               {"info", "RUN1"},
               2,
               "RUN1: no extension; spectrum files to read are .SPC, .dat or .live"},
        BadRun{"UnknownExtensionAmongGoodFiles",
               {"info", "RUN1.SPC", "notes.txt"},
               2,
               "notes.txt: unknown extension"},
        BadRun{"N42IsNoInput",
               {"convert", "old.n42", "x.SPC"},
               2,
               "old.n42: .n42 is an output format only; spectrum files to read are .SPC, .dat or "
               ".live"},
        BadRun{"SpeIsNoInput",
               {"plot", "old.spe", "x.png"},
               2,
               "old.spe: .spe is an output format only"},
        BadRun{"CsvIsNoInput",
               {"convert", "--to", "spc", "old.csv", "out"},
               2,
               "old.csv: .csv is an output format only"},
        BadRun{"LiveIsNoOutput",
               {"convert", "RUN1.SPC", "x.live"},
               2,
               "x.live: .live is the running program's live snapshot, which the tool only reads"},
        BadRun{"UnknownOutputExtension",
               {"convert", "RUN1.SPC", "x.xml"},
               2,
               "x.xml: unknown extension '.xml'; the formats written are .SPC, .dat, .csv, .spe "
               "and .n42"},
        BadRun{"DirectoryWithoutTo",
               {"convert", "RUN1.SPC", "out"},
               2,
               "out is a directory: convert --to FORMAT IN... DIR writes into one"},
        BadRun{"UnknownToFormat",
               {"convert", "--to", "xml", "RUN1.SPC", "out"},
               2,
               "--to 'xml' is none of spc, dat, csv, spe, n42"},
        BadRun{"TwoInputsIntoOneFile",
               {"convert", "--to", "csv", "RUN1.SPC", "RUN1.dat", "out"},
               2,
               "RUN1.SPC and RUN1.dat would both become out/RUN1.csv"},
        BadRun{"RoiOutOfRange",
               {"info", "RUN1.SPC", "--roi", "0:5"},
               2,
               "--roi '0:5': channels run from 1 to 256"},
        BadRun{"RoiPastTheEnd",
               {"plot", "RUN1.SPC", "x.png", "--roi", "200:257"},
               2,
               "--roi '200:257': channels run from 1 to 256"},
        BadRun{"RoiReversed",
               {"info", "RUN1.SPC", "--roi=9:8"},
               2,
               "--roi '9:8': the first channel comes after the last"},
        BadRun{"RoiNotNumbers",
               {"info", "RUN1.SPC", "--roi", "a:b"},
               2,
               "--roi 'a:b' is not A:B, two channel numbers in decimal digits"},
        BadRun{"PictureNotPng",
               {"plot", "RUN1.SPC", "x.jpg"},
               2,
               "x.jpg: the picture's name must end in .png"},
        BadRun{
            "PlotWithoutPicture", {"plot", "RUN1.SPC"}, 2, "plot needs exactly FILE and OUT.png"},
        // Data errors.
        BadRun{"MissingFile", {"info", "nosuch.SPC"}, 1, "nosuch.SPC: No such file or directory"},
        BadRun{"MissingFileAmongGoodOnes",
               {"info", "RUN1.SPC", "nosuch.dat"},
               1,
               "nosuch.dat: No such file or directory"},
        BadRun{"ShortSpc",
               {"info", "short.SPC"},
               1,
               "short.SPC: not a .SPC spectrum file: 513 bytes, not 514"},
        BadRun{"DirectoryAsInput",
               {"info", "adir.SPC"},
               1,
               "adir.SPC: is a directory, not a spectrum file"},
        BadRun{"NoDat",
               {"info", "bad.dat"},
               1,
               "bad.dat: not a .dat spectrum file: line 1: 'five' is not a number"},
        BadRun{"ConvertMissingInput",
               {"convert", "nosuch.dat", "old.csv"},
               1,
               "nosuch.dat: No such file or directory"},
        BadRun{"ConvertShortInputOverAnOldFile",
               {"convert", "short.SPC", "old.csv"},
               1,
               "short.SPC: not a .SPC spectrum file"},
        BadRun{"OutputIsADirectory",
               {"convert", "RUN1.SPC", "adir.csv"},
               1,
               "adir.csv: is a directory"},
        BadRun{"OutputDirectoryMissing",
               {"convert", "RUN1.SPC", "nodir/x.csv"},
               1,
               "nodir/x.csv: no directory nodir: No such file or directory"},
        BadRun{"ToDirectoryMissing",
               {"convert", "--to", "csv", "RUN1.SPC", "nodir"},
               1,
               "nodir: no such directory"},
        BadRun{"ToAFile",
               {"convert", "--to", "csv", "RUN1.SPC", "run2.dat"},
               1,
               "run2.dat is not a directory"},
        BadRun{"ToWithOneBadInput",
               {"convert", "--to", "n42", "RUN1.SPC", "short.SPC", "out"},
               1,
               "short.SPC: not a .SPC spectrum file"},
        BadRun{"ToWithOneOutputNotWritable",
               {"convert", "--to", "csv", "run2.dat", "RUN1.SPC", "busy"},
               1,
               "busy/RUN1.csv: is a directory"},
        BadRun{"PlotMissingInput",
               {"plot", "nosuch.SPC", "x.png"},
               1,
               "nosuch.SPC: No such file or directory"},
        BadRun{
            "PlotIntoADirectory", {"plot", "RUN1.SPC", "adir.png"}, 1, "adir.png: is a directory"},
        BadRun{"N42OfExposureZero",
               {"convert", "NOTIME.SPC", "old.n42"},
               1,
               "NOTIME.SPC: exposure 0 s: an N42 file needs a real time above 0 s, so none is "
               "written; .spe and .csv files take an exposure of 0"},
        BadRun{"N42IntoADirectoryWithOneOfExposureZero",
               {"convert", "--to", "n42", "RUN1.SPC", "NOTIME.SPC", "out"},
               1,
               "NOTIME.SPC: exposure 0 s"},
        // Calibrations.
        BadRun{"CalibrationFalling",
               {"convert", "RUN1.SPC", "x.csv", "--calibration", "100,-1"},
               2,
               "--calibration '100,-1': the energy must rise"},
        BadRun{"CalibrationFlatInDoubles",
               {"plot", "RUN1.SPC", "x.png", "--calibration", "1,1e-300"},
               2,
               "--calibration '1,1e-300': the energy must rise from each channel edge"},
        BadRun{"CalibrationOffsetSwallowingTheGain",
               {"plot", "RUN1.SPC", "x.png", "--calibration", "1e308,1"},
               2,
               "--calibration '1e308,1': the energy must rise from each channel edge"},
        BadRun{"OnePeak",
               {"plot", "RUN1.SPC", "x.png", "--peak", "118=661.7"},
               2,
               "--peak needs a second peak"},
        BadRun{
            "PeaksAndCoefficients",
            {"convert", "RUN1.SPC", "x.n42", "--peak", "1=1", "--peak=2=2", "--calibration", "0,1"},
            2,
            "--calibration and --peak both give the calibration: give one of them"},
        BadRun{"CalibrationForInfo",
               {"info", "RUN1.SPC", "--calibration", "0,3"},
               2,
               "info has no option --calibration"}),
    CaseName());

TEST_F(ToolProcess, VersionIsTheProjects) {
  const ToolRun run = Run({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "spectro_tool " + kVersion + "\n");
  EXPECT_TRUE(run.err.empty());
}

TEST_F(ToolProcess, HelpListsOptionsThatTheManualPageDescribes) {
  const ToolRun run = Run({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.starts_with("usage: spectro_tool info FILE..."));
  EXPECT_EQ(Run({"plot", "--help"}).out, run.out);
  const std::string page = ReadBytes(SPECTRO_TOOL_MAN_PAGE);
  ASSERT_FALSE(page.empty());
  const std::regex option("--[a-z]+");
  int options = 0;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), option);
       it != std::sregex_iterator(); ++it, ++options) {
    const std::string roff = "\\-\\-" + it->str().substr(2);
    EXPECT_NE(page.find(roff), std::string::npos) << it->str() << " is not in the manual page";
  }
  EXPECT_GE(options, 6);
}

TEST_F(ToolProcess, InfoReportsEveryFile) {
  const ToolRun run = Run({"info", "RUN1.SPC", "run2.dat", "--roi", "2:128"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_TRUE(run.out.starts_with("RUN1.SPC\n  format:         .SPC\n  exposure:       600 s\n"))
      << run.out;
  EXPECT_NE(run.out.find("\n\nrun2.dat\n  format:         .dat\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  ROI 2:128:      66769 counts\n"), std::string::npos) << run.out;
}

TEST_F(ToolProcess, InfoJsonTellsTheFileItCouldNotRead) {
  const ToolRun run = Run({"info", "--json", "nosuch.SPC", "RUN1.SPC"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.starts_with(
      "[\n  {\"file\": \"nosuch.SPC\", \"error\": \"nosuch.SPC: No such file or directory\"},\n"
      "  {\"file\": \"RUN1.SPC\", \"format\": \"spc\", \"exposure_s\": 600,"))
      << run.out;
  EXPECT_EQ(run.err, "spectro_tool: nosuch.SPC: No such file or directory\n");
}

TEST_F(ToolProcess, LongerSpcIsReadWithAWarning) {
  const ToolRun run = Run({"info", "long.SPC"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err,
            "spectro_tool: warning: long.SPC: the first 514 of its 600 bytes read: a .SPC "
            "spectrum file has 514, the rest is ignored\n");
  EXPECT_NE(run.out.find("  total counts:   66781\n"), std::string::npos) << run.out;
}

struct FormatRun {
  std::string name;
  std::string output;
  FileFormat format;
};

class ConvertTo : public ToolProcess, public ::testing::WithParamInterface<FormatRun> {};

TEST_P(ConvertTo, WritesTheFormatOfTheExtension) {
  const ToolRun run = Run({"convert", "RUN1.SPC", GetParam().output});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.empty() && run.err.empty()) << run.out << run.err;
  EXPECT_EQ(ReadBytes(scratch_ / GetParam().output), Expected(GetParam().format));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ConvertTo,
    ::testing::Values(FormatRun{"Spc", "copy.SPC", FileFormat::Spc},
                      FormatRun{"SpcSmallLetters", "copy.spc", FileFormat::Spc},
                      FormatRun{"Dat", "copy.dat", FileFormat::Dat},
                      FormatRun{"Csv", "copy.csv", FileFormat::Csv},
                      FormatRun{"CsvOverAnOldFile", "old.csv", FileFormat::Csv},
                      FormatRun{"Spe", "copy.SPE", FileFormat::Spe},
                      FormatRun{"N42", "copy.n42", FileFormat::N42}),
    CaseName());

class ConvertCalibrated : public ToolProcess, public ::testing::WithParamInterface<FormatRun> {};

TEST_P(ConvertCalibrated, WritesTheCalibrationGivenEitherWay) {
  EnergyCalibration coefficients;
  coefficients.terms = {-2.5, 3, 0.001};
  coefficients.origin = "given as --calibration -2.5,3,0.001";
  ToolRun run = Run({"convert", "RUN1.SPC", GetParam().output, "--calibration", "-2.5,3,0.001"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_EQ(ReadBytes(scratch_ / GetParam().output), Expected(GetParam().format, coefficients));

  std::string error;
  const std::optional<EnergyCalibration> fitted =
      FitPeaks({{118, 661.7}, {200, 1173.2}, {233, 1332.5}}, error);
  ASSERT_TRUE(fitted.has_value()) << error;
  run = Run({"convert", "RUN1.SPC", GetParam().output, "--peak", "118=661.7", "--peak=200=1173.2",
             "--peak", "233=1332.5"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(scratch_ / GetParam().output), Expected(GetParam().format, fitted));
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertCalibrated,
                         ::testing::Values(FormatRun{"Csv", "cal.csv", FileFormat::Csv},
                                           FormatRun{"Spe", "cal.spe", FileFormat::Spe},
                                           FormatRun{"N42", "cal.n42", FileFormat::N42}),
                         CaseName());

TEST_F(ToolProcess, CalibrationForTheProgramsFormatsIsLeftOutWithAWarning) {
  const ToolRun run = Run({"convert", "--to", "spc", "run2.dat", "out", "--calibration", "0,3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "spectro_tool: warning: the program's .SPC and .dat files hold no energy calibration; "
            "it is left out\n");
  EXPECT_EQ(ReadBytes(scratch_ / "out" / "run2.SPC"), SpcFileBytes(FixtureSpectrum()));
}

TEST_F(ToolProcess, ExposureZeroStillGoesToSpeAndCsv) {
  for (const std::string output : {"notime.spe", "notime.csv"}) {
    const ToolRun run = Run({"convert", "NOTIME.SPC", output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadBytes(scratch_ / output)
                  .find(output.ends_with("spe") ? "$MEAS_TIM:\r\n0 0\r\n" : "LiveTime,0\r\n"),
              std::string::npos);
  }
}

TEST_F(ToolProcess, ConvertsBetweenTheProgramsFormatsExactly) {
  ASSERT_EQ(Run({"convert", "run2.dat", "from_dat.SPC"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(scratch_ / "from_dat.SPC"), SpcFileBytes(FixtureSpectrum()));
  ASSERT_EQ(Run({"convert", "from_dat.SPC", "back.dat"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(scratch_ / "back.dat"), DatFileText(FixtureSpectrum()));
}

struct HandMadeRun {
  std::string name;
  std::string file;
  int exitCode;
  std::string errorPart;  // found in what it writes to stderr
};

class HandMadeInput : public ToolProcess, public ::testing::WithParamInterface<HandMadeRun> {};

// The hand-made files of tests/data: the tool, stricter than the program's
// loads, takes whole spectra only, and converts them word for word.
TEST_P(HandMadeInput, IsTakenWholeOrRefused) {
  const HandMadeRun& c = GetParam();
  const fs::path input = spectro::test::HandMadeFile(c.file);
  const ToolRun run = Run({"convert", input.string(), "out.dat"});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  if (c.exitCode == 0) {
    const SpectrumWords expected =
        c.file == "hex_ffff.dat" ? FilledSpectrum(MAX_COUNT) : spectro::test::HandMadeSpectrum();
    EXPECT_EQ(ReadBytes(scratch_ / "out.dat"), DatFileText(expected));
  } else {
    EXPECT_FALSE(fs::exists(scratch_ / "out.dat"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HandMadeInput,
    ::testing::Values(HandMadeRun{"LfLineEnds", "lf.dat", 0, ""},
                      HandMadeRun{"CrLineEnds", "cr.dat", 0, ""},
                      HandMadeRun{"CtrlZ", "ctrl_z.dat", 1, "a Ctrl-Z on line 4 ends it"},
                      HandMadeRun{"HexFFFF", "hex_ffff.dat", 0, ""},
                      HandMadeRun{"SpcOneByteShort", "short_513.SPC", 1, "513 bytes, not 514"},
                      HandMadeRun{"SpcOneByteLonger", "long_515.SPC", 0,
                                  "the first 514 of its 515 bytes read"}),
    CaseName());

TEST_F(ToolProcess, ConvertsSeveralInputsIntoADirectory) {
  const ToolRun run = Run({"convert", "--to", "spe", "RUN1.SPC", "run2.dat", "out"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(DirectoryEntries(scratch_ / "out"), (std::vector<std::string>{"RUN1.spe", "run2.spe"}));
  EXPECT_EQ(ReadBytes(scratch_ / "out" / "RUN1.spe"), Expected(FileFormat::Spe));
  EXPECT_TRUE(ReadBytes(scratch_ / "out" / "run2.spe").starts_with("$SPEC_ID:\r\nrun2.dat\r\n"));
}

TEST_F(ToolProcess, PlotWritesAPngPicture) {
  std::vector<std::string> expected = DirectoryEntries(scratch_.path());
  expected.push_back("run1.png");
  expected.push_back("run1kev.png");
  std::sort(expected.begin(), expected.end());
  const ToolRun run = Run({"plot", "RUN1.SPC", "run1.png", "--log", "--roi", "1:3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const ToolRun calibrated = Run({"plot", "RUN1.SPC", "run1kev.png", "--calibration", "0,3"});
  EXPECT_EQ(calibrated.exitCode, 0) << calibrated.err;
  for (const std::string name : {"run1.png", "run1kev.png"}) {
    const std::optional<spectro::test::RgbImage> image =
        spectro::test::ReadPng((scratch_ / name).string());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, PLOT_IMAGE_WIDTH);
    EXPECT_EQ(image->height, PLOT_IMAGE_HEIGHT);
  }
  EXPECT_EQ(DirectoryEntries(scratch_.path()), expected);
}

// Each run reads the name while another thread swaps a file and a FIFO under
// it: the tool reads the file or refuses the FIFO, and never waits on it.
TEST_F(ToolProcess, InputSwappedWithAFifoIsReadOrRefusedButNeverWaitedOn) {
  constexpr int kRuns = 100;
  spectro::test::FifoSwapper swapper(scratch_ / "race.SPC", SpcFileBytes(FixtureSpectrum()));
  int read = 0;
  int refused = 0;
  for (int run = 0; run < kRuns; ++run) {
    spectro::test::SpawnOptions options;
    options.captureOutput = true;
    options.workingDirectory = scratch_.path().string();
    spectro::test::ChildProcess child = spectro::test::Spawn(
        {std::string(SPECTRO_PROGRAM_DIR) + "/spectro_tool", "info", "race.SPC"}, options);
    // Its few lines fit in the pipes: they are read once it has ended.
    const std::optional<int> code = spectro::test::WaitExit(child, std::chrono::seconds(20));
    if (!code) spectro::test::Stop(child);
    ASSERT_TRUE(code.has_value()) << "run " << run << " waited on the FIFO";
    const std::string out = spectro::test::ReadAll(child.stdoutFd);
    const std::string err = spectro::test::ReadAll(child.stderrFd);
    spectro::test::Stop(child);
    if (*code == 0) {
      ++read;
      EXPECT_NE(out.find("  exposure:       600 s\n"), std::string::npos) << out;
    } else {
      ++refused;
      EXPECT_EQ(*code, 1);
      EXPECT_EQ(err, "spectro_tool: race.SPC: is not a regular file\n");
    }
  }
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0) << swapper.swaps() << " swaps";
}

}  // namespace
}  // namespace spectro::tool::test
