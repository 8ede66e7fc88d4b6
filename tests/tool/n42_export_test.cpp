// The N42 output checked with libxml2: well-formed, valid against a schema of
// the elements it uses (n42_subset.xsd: their sequences, required attributes,
// codes and types), and by the tree for what a schema cannot say here: the
// references resolve, one Spectrum, its durations are the exposure and its
// ChannelData are the 256 counts as whole numbers. Mutated documents show that
// each check can fail.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "spectro_tool/export_formats.h"
#include "support/case_name.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

const std::string kSchemaPath = std::string(SPECTRO_TOOL_TEST_DIR) + "/n42_subset.xsd";

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// libxml2's messages, collected instead of printed.
void Collect(void* messages, xmlError* error) {
  if (error != nullptr && error->message != nullptr)
    static_cast<std::string*>(messages)->append(error->message);
}

Doc Parse(const std::string& text, std::string& messages) {
  xmlSetStructuredErrorFunc(&messages, Collect);
  Doc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "spectrum.n42", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return doc;
}

bool SchemaValid(xmlDoc* doc, std::string& messages) {
  xmlSetStructuredErrorFunc(&messages, Collect);
  xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(kSchemaPath.c_str());
  xmlSchema* schema = parser != nullptr ? xmlSchemaParse(parser) : nullptr;
  bool valid = false;
  if (schema == nullptr) {
    messages += "the schema " + kSchemaPath + " does not load";
  } else {
    xmlSchemaValidCtxt* context = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(context, Collect, &messages);
    valid = xmlSchemaValidateDoc(context, doc) == 0;
    xmlSchemaFreeValidCtxt(context);
    xmlSchemaFree(schema);
  }
  xmlSchemaFreeParserCtxt(parser);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return valid;
}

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
std::vector<std::string> TreeProblems(xmlDoc* doc, const SpectrumWords& words) {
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
    const std::string calibration = Attribute(spectrum, "energyCalibrationReference");
    if (!calibration.empty() && !calibrationIds.contains(calibration))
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

Stage Verdict(const std::string& text, const SpectrumWords& words, std::string& messages) {
  const Doc doc = Parse(text, messages);
  if (!doc) return Stage::NotWellFormed;
  if (!SchemaValid(doc.get(), messages)) return Stage::SchemaInvalid;
  for (const std::string& problem : TreeProblems(doc.get(), words))
    messages += problem + "; ";
  return messages.empty() ? Stage::Accepted : Stage::TreeWrong;
}

ExportDetails Details(const std::string& source, std::int64_t start) {
  ExportDetails details;
  details.sourceName = source;
  details.startTime = start;
  details.creator = "spectro_tool 1.2.3";
  return details;
}

struct ValidCase {
  std::string name;
  SpectrumWords words;
  ExportDetails details;
};

class N42Output : public ::testing::TestWithParam<ValidCase> {};

TEST_P(N42Output, PassesEveryCheck) {
  std::string messages;
  const std::string text = EncodeN42(GetParam().words, GetParam().details);
  EXPECT_EQ(Verdict(text, GetParam().words, messages), Stage::Accepted) << messages << "\n" << text;
}

SpectrumWords Full() {
  SpectrumWords words{};
  words.fill(65535);
  return words;
}

INSTANTIATE_TEST_SUITE_P(
    Spectra, N42Output,
    ::testing::Values(ValidCase{"Fixture", FixtureSpectrum(), Details("RUN1.SPC", 1767347400)},
                      ValidCase{"EmptyWithoutExposure", SpectrumWords{}, Details("EMPTY.SPC", 0)},
                      ValidCase{"AllFull", Full(), Details("full.dat", 4102444800)},
                      ValidCase{"MarkupInTheName", FixtureSpectrum(),
                                Details("a<&>'\"]]>.SPC", 86400)},
                      ValidCase{"ControlsAndLatin1InTheName", FixtureSpectrum(),
                                Details(std::string("r\x01un\xE9\n.dat"), 86400)}),
    CaseName());

TEST(N42Output, StatesTheConventionAndTheStartTime) {
  const std::string text = EncodeN42(FixtureSpectrum(), Details("RUN1.SPC", 0));
  EXPECT_NE(text.find("channel c holds the events of byte value c - 1"), std::string::npos);
  EXPECT_NE(text.find("<StartDateTime>1970-01-01T00:00:00Z</StartDateTime>"), std::string::npos);
  EXPECT_NE(text.find("Converted from RUN1.SPC"), std::string::npos);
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
  std::string text = EncodeN42(words, Details("RUN1.SPC", 0));
  const std::size_t at = text.find(GetParam().from);
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  text.replace(at, GetParam().from.size(), GetParam().to);
  std::string messages;
  EXPECT_EQ(Verdict(text, words, messages), GetParam().stage) << messages;
}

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
        Mutation{"NoLiveTime", kLive, "", Stage::TreeWrong},
        Mutation{"DurationInPlainSeconds", "<RealTimeDuration>PT600S", "<RealTimeDuration>600",
                 Stage::SchemaInvalid},
        Mutation{"UnknownClassCode", "<MeasurementClassCode>NotSpecified",
                 "<MeasurementClassCode>Sample", Stage::SchemaInvalid},
        Mutation{"NegativeCount", "\n        5 0 65535", "\n        -5 0 65535",
                 Stage::SchemaInvalid},
        Mutation{"DanglingReference", "radDetectorInformationReference=\"detector\"",
                 "radDetectorInformationReference=\"instrument\"", Stage::TreeWrong},
        Mutation{"FractionalCount", "\n        5 0 65535", "\n        5.5 0 65535",
                 Stage::TreeWrong},
        Mutation{"ChannelMissing", "\n        5 0 65535", "\n        0 65535", Stage::TreeWrong},
        Mutation{"CountChanged", "\n        5 0 65535", "\n        6 0 65535", Stage::TreeWrong},
        Mutation{"LiveTimeNotTheExposure", "<LiveTimeDuration>PT600S", "<LiveTimeDuration>PT601S",
                 Stage::TreeWrong}),
    CaseName());

}  // namespace
}  // namespace spectro::tool::test
