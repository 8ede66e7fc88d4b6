// What `peaks` writes, on the realistic three-peak spectrum of tests/data:
// the N42 file with the peaks as AnalysisResults, valid against the schema
// (tool/n42_subset.xsd, whose AnalysisResults part follows the standard's
// published schema) and holding the fitted energies and areas, with mutated
// documents that show the schema checks them; the CSV and JSON reports one
// line or object a peak; `plot --peaks` drawing the fit over the bars; and the
// usage errors of the options.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <regex>

#include "spectro_tool/analysis/peak_analysis.h"
#include "spectro_tool/commands.h"
#include "spectro_tool/plot_layout.h"
#include "support/case_name.h"
#include "support/png_image.h"
#include "tool/n42_schema.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

const std::string kInput = spectro::test::HandMadeFile("three_peaks.SPC").string();

Outcome Tool(std::vector<std::string> args) {
  std::vector<std::string_view> views(args.begin(), args.end());
  return spectro::tool::RunTool(views);
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::vector<double> Values(const std::string& xml, const std::string& element) {
  std::vector<double> values;
  const std::regex pattern("<" + element + "[^>]*>([^<]*)</" + element + ">");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), pattern);
       it != std::sregex_iterator(); ++it)
    values.push_back(std::stod((*it)[1]));
  return values;
}

class PeakOutput : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
};

TEST_F(PeakOutput, N42HoldsThePeaksAndIsValid) {
  const std::string out = (scratch_ / "run.n42").string();
  const Outcome outcome = Tool({"peaks", kInput, "--calibration", "0,3.2", "--n42", out});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string xml = ReadBytes(out);
  std::string messages;
  EXPECT_TRUE(ValidN42(xml, messages)) << messages;
  // The energies and areas are those of the fit: E = 3.2 x, x = channel - 0.5.
  const std::vector<double> energies = Values(xml, "SpectrumPeakEnergyValue");
  const std::vector<double> areas = Values(xml, "SpectrumPeakNetAreaValue");
  const std::vector<double> sigmas = Values(xml, "SpectrumPeakNetAreaUncertaintyValue");
  ASSERT_EQ(energies.size(), 3U);
  ASSERT_EQ(areas.size(), 3U);
  ASSERT_EQ(sigmas.size(), 3U);
  SpectrumWords words{};
  const std::string bytes = ReadBytes(kInput);
  for (std::size_t w = 0; w < words.size(); ++w)
    words[w] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * w]) |
                                          static_cast<unsigned char>(bytes[2 * w + 1]) << 8);
  std::vector<double> counts(words.begin() + 1, words.end());
  const auto fitted = analysis::AnalysePeaks(counts, analysis::AnalysisSettings{});
  ASSERT_EQ(fitted.peaks.size(), 3U);
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_NEAR(energies[p], 3.2 * fitted.peaks[p].centre, 1e-4 * energies[p]);
    EXPECT_NEAR(areas[p], fitted.peaks[p].area, 1e-5 * areas[p]);
    EXPECT_NEAR(sigmas[p], fitted.peaks[p].areaSigma, 1e-5 * sigmas[p]);
  }
}

TEST_F(PeakOutput, SchemaRefusesBrokenResults) {
  const std::string out = (scratch_ / "run.n42").string();
  ASSERT_EQ(Tool({"peaks", kInput, "--calibration", "0,3.2", "--n42", out}).exitCode, 0);
  const std::string xml = ReadBytes(out);
  const std::vector<std::pair<std::string, std::string>> mutations = {
      {"<SpectrumPeakEnergyValue units=\"keV\">", "<SpectrumPeakEnergyValue units=\"keV\">-"},
      {"<AnalysisResultStatusCode>Success", "<AnalysisResultStatusCode>Fine"},
      {"<SpectrumPeakNetAreaUncertaintyValue>", "<SpectrumPeakNetAreaUncertaintyValue>-"},
      {"<SpectrumPeakAnalysisResults>", "<SpectrumPeakAnalysisResults><Fault/>"},
  };
  for (const auto& [from, to] : mutations) {
    std::string broken = xml;
    broken.replace(broken.find(from), from.size(), to);
    std::string messages;
    EXPECT_FALSE(ValidN42(broken, messages)) << to;
  }
  std::string dropped = std::regex_replace(
      xml, std::regex("<SpectrumPeakEnergyValue[^>]*>[^<]*</SpectrumPeakEnergyValue>"), "");
  std::string messages;
  EXPECT_FALSE(ValidN42(dropped, messages)) << "a peak without its energy";
}

TEST_F(PeakOutput, CsvAndJsonHoldAPeakEach) {
  const Outcome csv = Tool({"peaks", kInput, "--csv"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(Count(csv.out, "\r\n"), 4) << csv.out;
  const std::string header = csv.out.substr(0, csv.out.find("\r\n"));
  const int columns = Count(header, ",");
  for (std::size_t at = 0, end; (end = csv.out.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_EQ(Count(csv.out.substr(at, end - at), ","), columns);
  EXPECT_NE(header.find("net_area,net_area_sigma"), std::string::npos) << header;
  const Outcome json = Tool({"peaks", kInput, "--json", "--calibration", "0,3.2"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(Count(json.out, "\"peak\": "), 3) << json.out;
  EXPECT_EQ(Count(json.out, "\"refusal\": null"), 3 + 3) << json.out;  // peaks and fits
  EXPECT_EQ(Count(json.out, "\"energy_keV\": null"), 0);
}

TEST_F(PeakOutput, PlotDrawsTheFitWhenAsked) {
  const std::string with = (scratch_ / "with.png").string();
  const std::string without = (scratch_ / "without.png").string();
  ASSERT_EQ(Tool({"plot", kInput, with, "--peaks"}).exitCode, 0);
  ASSERT_EQ(Tool({"plot", kInput, without}).exitCode, 0);
  const auto count = [](const std::string& path, std::uint32_t colour) {
    const auto image = spectro::test::ReadPng(path);
    EXPECT_TRUE(image.has_value());
    return image ? std::count(image->pixels.begin(), image->pixels.end(), colour) : 0;
  };
  EXPECT_GT(count(with, PLOT_PALETTE[PLOT_FIT]), 200);
  EXPECT_GT(count(with, PLOT_PALETTE[PLOT_CONTINUUM]), 100);
  EXPECT_EQ(count(without, PLOT_PALETTE[PLOT_FIT]), 0);
}

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

class PeakUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(PeakUsage, IsRefused) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args)
    if (arg == "IN") arg = kInput;
  const Outcome outcome = Tool(args);
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Options, PeakUsage,
    ::testing::Values(
        UsageCase{
            "N42WithoutCalibration", {"peaks", "IN", "--n42", "x.n42"}, "needs a calibration"},
        UsageCase{"N42NotN42", {"peaks", "IN", "--n42", "x.xml", "--calibration", "0,3"}, ".n42"},
        UsageCase{"JsonAndCsv", {"peaks", "IN", "--json", "--csv"}, "give one of them"},
        UsageCase{"ThresholdZero", {"peaks", "IN", "--threshold", "0"}, "above 0"},
        UsageCase{"FwhmTooNarrow", {"peaks", "IN", "--fwhm", "1"}, "1.5 to 64"},
        UsageCase{"TailWord", {"peaks", "IN", "--tail", "long"}, "auto, none"},
        UsageCase{"AtOutside", {"peaks", "IN", "--at", "257"}, "1 to 256"},
        UsageCase{"TwoFiles", {"peaks", "IN", "IN"}, "exactly one FILE"},
        UsageCase{"PlotOptionWithoutPeaks", {"plot", "IN", "x.png", "--fwhm", "7"}, "--peaks"},
        UsageCase{
            "ThresholdTwice", {"peaks", "IN", "--threshold", "3", "--threshold=4"}, "given twice"}),
    CaseName());

}  // namespace
}  // namespace spectro::tool::test
