// The N42 output checked with libxml2: well-formed, valid against a schema as
// strict as the standard on the elements it uses (n42_subset.xsd: their
// sequences, required attributes, patterns, lengths, value ranges, codes and
// types), and by the tree for what a schema cannot say here: the references
// resolve, one Spectrum and one EnergyCalibration, its durations are the
// exposure, its ChannelData are the 256 counts as whole numbers, and its
// calibration is the one given or, without one, says so. Mutated documents,
// among them the faults of earlier files, show that each check can fail.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "spectro_tool/export_formats.h"
#include "support/case_name.h"
#include "tool/n42_schema.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

std::string Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

std::string Text(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

void Elements(xmlNode* node, std::vector<xmlNode*>& all) {
  for (xmlNode* child = node; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    all.push_back(child);
    Elements(child->children, all);
  }
}

std::vector<xmlNode*> Named(const std::vector<xmlNode*>& all, const std::string& name) {
  std::vector<xmlNode*> named;
  std::copy_if(all.begin(), all.end(), std::back_inserter(named),
               [&](xmlNode* node) { return Name(node) == name; });
  return named;
}

bool IsWholeNumber(const std::string& token) {
  return !token.empty() &&
         std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What the tree says against the spectrum it should hold; empty when all holds.
std::vector<std::string> TreeProblems(xmlDoc* doc, const SpectrumWords& words,
                                      const std::optional<EnergyCalibration>& calibration) {
  std::vector<std::string> problems;
  xmlNode* root = xmlDocGetRootElement(doc);
  if (root == nullptr || Name(root) != "RadInstrumentData")
    return {"the root is no RadInstrumentData"};
  std::vector<xmlNode*> all;
  Elements(root, all);
  std::set<std::string> detectorIds;
  std::set<std::string> calibrationIds;
  for (xmlNode* node : all) {
    if (node->ns == nullptr || reinterpret_cast<const char*>(node->ns->href) != N42_NAMESPACE)
      problems.push_back(Name(node) + " is not in the N42 namespace");
    if (Name(node) == "RadDetectorInformation") detectorIds.insert(Attribute(node, "id"));
    if (Name(node) == "EnergyCalibration") calibrationIds.insert(Attribute(node, "id"));
  }
  const std::vector<xmlNode*> spectra = Named(all, "Spectrum");
  if (spectra.size() != 1)
    problems.push_back(std::to_string(spectra.size()) + " Spectrum elements");
  const std::string exposure = XmlDuration(words[0]);
  for (xmlNode* spectrum : spectra) {
    if (!detectorIds.contains(Attribute(spectrum, "radDetectorInformationReference")))
      problems.push_back("radDetectorInformationReference names no RadDetectorInformation");
    if (!calibrationIds.contains(Attribute(spectrum, "energyCalibrationReference")))
      problems.push_back("energyCalibrationReference names no EnergyCalibration");
    if (spectrum->parent == nullptr || Name(spectrum->parent) != "RadMeasurement")
      problems.push_back("the Spectrum is not in a RadMeasurement");
  }
  for (xmlNode* spectrum : spectra) {
    std::vector<xmlNode*> children;
    Elements(spectrum->children, children);
    if (Named(children, "LiveTimeDuration").empty())
      problems.push_back("the Spectrum has no LiveTimeDuration");
  }
  for (const char* duration : {"LiveTimeDuration", "RealTimeDuration"}) {
    for (xmlNode* node : Named(all, duration)) {
      if (Text(node) != exposure) problems.push_back(std::string(duration) + " " + Text(node));
    }
  }
  const std::vector<xmlNode*> calibrations = Named(all, "EnergyCalibration");
  if (calibrations.size() != 1)
    problems.push_back(std::to_string(calibrations.size()) + " EnergyCalibration elements");
  // Uncalibrated, coefficients that give no energy scale and the remark that
  // says so, as analysis programs write them: "0 1 0" would read as 1 keV a channel.
  const std::string terms = calibration ? TermsText(*calibration, " ") : std::string("0 0 0");
  for (xmlNode* node : calibrations) {
    std::vector<xmlNode*> children;
    Elements(node->children, children);
    const std::vector<xmlNode*> coefficients = Named(children, "CoefficientValues");
    if (coefficients.size() != 1 || Text(coefficients.front()) != terms)
      problems.push_back("the CoefficientValues are not " + terms);
    const std::vector<xmlNode*> remarks = Named(children, "Remark");
    const bool saysUncalibrated =
        !remarks.empty() && Text(remarks.front()) == "Energy calibration not available.";
    if (saysUncalibrated == calibration.has_value())
      problems.push_back(calibration ? "a calibrated file's Remark says it is uncalibrated"
                                     : "the Remark does not say the spectrum is uncalibrated");
  }
  for (xmlNode* data : Named(all, "ChannelData")) {
    std::istringstream tokens(Text(data));
    std::vector<std::string> counts{std::istream_iterator<std::string>(tokens), {}};
    if (counts.size() != 256) {
      problems.push_back(std::to_string(counts.size()) + " counts in ChannelData");
      continue;
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
      if (!IsWholeNumber(counts[i]) || std::stoul(counts[i]) != words[i + 1])
        problems.push_back("channel " + std::to_string(i + 1) + " holds " + counts[i]);
    }
  }
  return problems;
}

enum class Stage { Accepted, NotWellFormed, SchemaInvalid, TreeWrong };

Stage Verdict(const std::string& text, const SpectrumWords& words,
              const std::optional<EnergyCalibration>& calibration, std::string& messages) {
  const Doc doc = ParseXml(text, messages);
  if (!doc) return Stage::NotWellFormed;
  if (!SchemaValid(doc.get(), messages)) return Stage::SchemaInvalid;
  for (const std::string& problem : TreeProblems(doc.get(), words, calibration))
    messages += problem + "; ";
  return messages.empty() ? Stage::Accepted : Stage::TreeWrong;
}

ExportDetails Details(const std::string& source, std::int64_t start,
                      std::optional<EnergyCalibration> calibration = std::nullopt) {
  ExportDetails details;
  details.sourceName = source;
  details.startTime = start;
  details.softwareName = "spectro_tool";
  details.softwareVersion = "1.2.3";
  details.calibration = std::move(calibration);
  return details;
}

EnergyCalibration Calibration(double a, double b, double c) {
  EnergyCalibration calibration;
  calibration.terms = {a, b, c};
  calibration.origin = "given as --calibration <&>";
  return calibration;
}

std::string Encode(const SpectrumWords& words, const ExportDetails& details) {
  const std::optional<std::string> xml = EncodeN42(words, details);
  EXPECT_TRUE(xml.has_value());
  return xml.value_or("");
}

struct ValidCase {
  std::string name;
  SpectrumWords words;
  ExportDetails details;
};

class N42Output : public ::testing::TestWithParam<ValidCase> {};

TEST_P(N42Output, PassesEveryCheck) {
  std::string messages;
  const std::string text = Encode(GetParam().words, GetParam().details);
  EXPECT_EQ(Verdict(text, GetParam().words, GetParam().details.calibration, messages),
            Stage::Accepted)
      << messages << "\n"
      << text;
}

SpectrumWords OneSecond() {
  SpectrumWords words{};
  words[0] = 1;
  return words;
}

INSTANTIATE_TEST_SUITE_P(
    Spectra, N42Output,
    ::testing::Values(ValidCase{"Fixture", FixtureSpectrum(), Details("RUN1.SPC", 1767347400)},
                      ValidCase{"EmptyOfOneSecond", OneSecond(), Details("EMPTY.SPC", 0)},
                      ValidCase{"AllFull", FilledSpectrum(65535), Details("full.dat", 4102444800)},
                      ValidCase{"Calibrated", FixtureSpectrum(),
                                Details("RUN1.SPC", 0, Calibration(-12.5, 2.75, 0.0015))},
                      ValidCase{"CalibratedWithTinyTerms", FixtureSpectrum(),
                                Details("RUN1.SPC", 0, Calibration(1e-300, 1e-5, -1e-12))},
                      ValidCase{"MarkupInTheName", FixtureSpectrum(),
                                Details("a<&>'\"]]>.SPC", 86400)},
                      ValidCase{"ControlsAndLatin1InTheName", FixtureSpectrum(),
                                Details(std::string("r\x01un\xE9\n.dat"), 86400)}),
    CaseName());

TEST(N42Output, StatesTheConventionTheStartTimeAndTheSoftware) {
  const std::string text = Encode(FixtureSpectrum(), Details("RUN1.SPC", 0));
  EXPECT_NE(text.find("channel c holds the events of byte value c - 1"), std::string::npos);
  EXPECT_NE(text.find("<StartDateTime>1970-01-01T00:00:00Z</StartDateTime>"), std::string::npos);
  EXPECT_NE(text.find("Converted from RUN1.SPC"), std::string::npos);
  EXPECT_NE(text.find("<RadInstrumentDataCreatorName>spectro_tool</"), std::string::npos);
  EXPECT_NE(text.find("<RadInstrumentComponentName>Software</RadInstrumentComponentName>\n"
                      "      <RadInstrumentComponentVersion>1.2.3</"),
            std::string::npos);
}

TEST(N42Output, NamesThatAreNoSingleWordBecomeOne) {
  // The standard's non-blank strings take punctuation in one word only.
  ExportDetails details = Details("RUN1.SPC", 0);
  details.softwareName = "spectro tool (test)";
  details.softwareVersion = "";
  std::string messages;
  const std::string text = Encode(FixtureSpectrum(), details);
  EXPECT_EQ(Verdict(text, FixtureSpectrum(), std::nullopt, messages), Stage::Accepted) << messages;
  EXPECT_NE(text.find(">spectro_tool_(test)</RadInstrumentDataCreatorName>"), std::string::npos);
  EXPECT_NE(text.find(">Unknown</RadInstrumentComponentVersion>"), std::string::npos);
}

TEST(N42Output, ExposureZeroHasNoFile) {
  // RealTimeDuration must be above zero; no other real time would be true.
  SpectrumWords words = FixtureSpectrum();
  words[0] = 0;
  EXPECT_FALSE(EncodeN42(words, Details("RUN1.SPC", 0)).has_value());
  std::string refusal;
  EXPECT_FALSE(EncodeAs(FileFormat::N42, words, Details("RUN1.SPC", 0), refusal).has_value());
  EXPECT_EQ(refusal, N42_ZERO_EXPOSURE_REFUSAL);
}

// ---- each check can fail ----

struct Mutation {
  std::string name;
  std::string from;  // the first occurrence of `from` in the output becomes `to`
  std::string to;
  Stage stage;
  friend void PrintTo(const Mutation& mutation, std::ostream* os) { *os << mutation.name; }
};

class N42Mutations : public ::testing::TestWithParam<Mutation> {};

TEST_P(N42Mutations, AreRejected) {
  const SpectrumWords words = FixtureSpectrum();
  const std::optional<EnergyCalibration> calibration = Calibration(0, 3, 0);
  std::string text = Encode(words, Details("RUN1.SPC", 0, calibration));
  const std::size_t at = text.find(GetParam().from);
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  text.replace(at, GetParam().from.size(), GetParam().to);
  std::string messages;
  EXPECT_EQ(Verdict(text, words, calibration, messages), GetParam().stage) << messages;
}

// An uncalibrated file must say so, and hold no coefficients an analysis
// program would take for a scale (the channel position, as files once did).
class N42UncalibratedMutations : public ::testing::TestWithParam<Mutation> {};

TEST_P(N42UncalibratedMutations, AreRejected) {
  const SpectrumWords words = FixtureSpectrum();
  std::string text = Encode(words, Details("RUN1.SPC", 0));
  const std::size_t at = text.find(GetParam().from);
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  text.replace(at, GetParam().from.size(), GetParam().to);
  std::string messages;
  EXPECT_EQ(Verdict(text, words, std::nullopt, messages), GetParam().stage) << messages;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, N42UncalibratedMutations,
    ::testing::Values(Mutation{"RemarkSaysNothing", "<Remark>Energy calibration not available.<",
                               "<Remark>Calibrated<", Stage::TreeWrong},
                      Mutation{"ChannelPositionAsCoefficients", "<CoefficientValues>0 0 0<",
                               "<CoefficientValues>0 1 0<", Stage::TreeWrong}),
    CaseName());

const std::string kStart = "<StartDateTime>1970-01-01T00:00:00Z</StartDateTime>\n";
const std::string kReal = "<RealTimeDuration>PT600S</RealTimeDuration>\n";
const std::string kLive = "<LiveTimeDuration>PT600S</LiveTimeDuration>\n";

INSTANTIATE_TEST_SUITE_P(
    Documents, N42Mutations,
    ::testing::Values(
        Mutation{"Unclosed", "</RadInstrumentData>", "", Stage::NotWellFormed},
        Mutation{"OtherNamespace", "N42/2011/N42", "N42/2006/N42", Stage::SchemaInvalid},
        Mutation{"NoNamespace", " xmlns=\"http://physics.nist.gov/N42/2011/N42\"", "",
                 Stage::SchemaInvalid},
        Mutation{"MeasurementWithoutId", "<RadMeasurement id=\"measurement\">", "<RadMeasurement>",
                 Stage::SchemaInvalid},
        Mutation{"DetectorWithoutId", "<RadDetectorInformation id=\"detector\">",
                 "<RadDetectorInformation>", Stage::SchemaInvalid},
        Mutation{"SpectrumWithoutReference", " radDetectorInformationReference=\"detector\"", "",
                 Stage::SchemaInvalid},
        Mutation{"DurationBeforeStart", kStart + "    " + kReal, kReal + "    " + kStart,
                 Stage::SchemaInvalid},
        Mutation{"DurationAfterTheData", "</ChannelData>\n", "</ChannelData>\n" + kLive,
                 Stage::SchemaInvalid},
        Mutation{"NoLiveTime", kLive, "", Stage::SchemaInvalid},
        Mutation{"DurationInPlainSeconds", "<RealTimeDuration>PT600S", "<RealTimeDuration>600",
                 Stage::SchemaInvalid},
        Mutation{"UnknownClassCode", "<MeasurementClassCode>NotSpecified",
                 "<MeasurementClassCode>Sample", Stage::SchemaInvalid},
        // The standard's ChannelData is any list of doubles (a subtracted
        // spectrum has negative ones); a spectrum of counts holds whole numbers.
        Mutation{"NegativeCount", "\n        5 0 65535", "\n        -5 0 65535", Stage::TreeWrong},
        Mutation{"DanglingReference", "radDetectorInformationReference=\"detector\"",
                 "radDetectorInformationReference=\"instrument\"", Stage::TreeWrong},
        Mutation{"FractionalCount", "\n        5 0 65535", "\n        5.5 0 65535",
                 Stage::TreeWrong},
        Mutation{"ChannelMissing", "\n        5 0 65535", "\n        0 65535", Stage::TreeWrong},
        Mutation{"CountChanged", "\n        5 0 65535", "\n        6 0 65535", Stage::TreeWrong},
        Mutation{"LiveTimeNotTheExposure", "<LiveTimeDuration>PT600S", "<LiveTimeDuration>PT601S",
                 Stage::TreeWrong},
        // What the standard's schema holds against the files written before.
        Mutation{"CreatorWithItsVersion", "<RadInstrumentDataCreatorName>spectro_tool<",
                 "<RadInstrumentDataCreatorName>spectro_tool 1.2.3<", Stage::SchemaInvalid},
        Mutation{"ModelWithTwoPunctuatedWords", "on an RS232 line", "on an RS-232 line",
                 Stage::SchemaInvalid},
        Mutation{"VersionWithTwoPunctuatedWords", "<RadInstrumentComponentVersion>1.2.3<",
                 "<RadInstrumentComponentVersion>spectro_tool 1.2.3<", Stage::SchemaInvalid},
        Mutation{"BlankManufacturer", "<RadInstrumentManufacturerName>Unknown<",
                 "<RadInstrumentManufacturerName>  <", Stage::SchemaInvalid},
        Mutation{"NameOverTwoLines", "<RadInstrumentComponentName>Software<",
                 "<RadInstrumentComponentName>Soft\nware<", Stage::SchemaInvalid},
        Mutation{"NoCalibrationReference", " energyCalibrationReference=\"energy-calibration\"", "",
                 Stage::SchemaInvalid},
        Mutation{"RealTimeZero", "<RealTimeDuration>PT600S", "<RealTimeDuration>PT0S",
                 Stage::SchemaInvalid},
        Mutation{"LiveTimeNegative", "<LiveTimeDuration>PT600S", "<LiveTimeDuration>-PT600S",
                 Stage::SchemaInvalid},
        Mutation{"TwoCoefficients", "<CoefficientValues>0 3 0<", "<CoefficientValues>0 3<",
                 Stage::SchemaInvalid},
        Mutation{"CoefficientNotANumber", "<CoefficientValues>0 3 0<", "<CoefficientValues>0 3 x<",
                 Stage::SchemaInvalid},
        Mutation{"CalibrationWithoutId", "<EnergyCalibration id=\"energy-calibration\">",
                 "<EnergyCalibration>", Stage::SchemaInvalid},
        Mutation{"CalibrationReferenceDangling",
                 "energyCalibrationReference=\"energy-calibration\"",
                 "energyCalibrationReference=\"detector\"", Stage::TreeWrong},
        Mutation{"CoefficientsChanged", "<CoefficientValues>0 3 0<", "<CoefficientValues>0 3.5 0<",
                 Stage::TreeWrong},
        Mutation{"CalibrationBeforeTheDetector", "<RadDetectorInformation id=\"detector\">",
                 "<EnergyCalibration id=\"early\">"
                 "<CoefficientValues>0 1 0</CoefficientValues></EnergyCalibration>"
                 "<RadDetectorInformation id=\"detector\">",
                 Stage::SchemaInvalid}),
    CaseName());

}  // namespace
}  // namespace spectro::tool::test
