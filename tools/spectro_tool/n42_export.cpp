#include "spectro_tool/export_formats.h"
#include "spectro_tool/text_escape.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr int kCountsPerLine = 16;
constexpr std::size_t kIndentSpaces = 2;
constexpr std::string_view kCalibrationId = "energy-calibration";
// Uncalibrated: coefficients that give no energy scale, and the remark that
// says so, as the common spectrum-file libraries write and read them (an
// energy that does not rise is no calibration to them; "0 1 0" would be read
// as a scale of 1 keV a channel).
constexpr std::string_view kNoCalibrationTerms = "0 0 0";
constexpr std::string_view kNoCalibrationRemark = "Energy calibration not available.";
constexpr unsigned char kDeleteCharacter = 0x7F;

std::string Indent(int depth) {
  return std::string(static_cast<std::size_t>(depth) * kIndentSpaces, ' ');
}

// An element on a line of its own, its text escaped.
std::string Element(int depth, std::string_view name, std::string_view text) {
  return Indent(depth) + "<" + std::string(name) + ">" + XmlText(text) + "</" + std::string(name) +
         ">\n";
}

// A value for the standard's non-blank string type, whose pattern admits
// punctuation in one space-separated word only: `text` as one word, its
// blanks and control characters as "_", "Unknown" for none.
std::string OneWord(std::string_view text) {
  std::string word;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    word += byte <= ' ' || byte == kDeleteCharacter ? '_' : c;
  }
  return word.empty() ? "Unknown" : word;
}

std::string ChannelData(const SpectrumWords& words) {
  std::string data = Indent(3) + "<ChannelData compressionCode=\"None\">";
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    if ((channel - FIRST_CHANNEL) % kCountsPerLine == 0)
      data += "\n" + Indent(4);
    else
      data += " ";
    data += std::to_string(words[static_cast<std::size_t>(channel)]);
  }
  return data + "\n" + Indent(3) + "</ChannelData>\n";
}

std::string InstrumentInformation(const ExportDetails& details) {
  std::string xml = Indent(1) + "<RadInstrumentInformation id=\"instrument\">\n";
  xml += Element(2, "RadInstrumentManufacturerName", "Unknown");
  xml += Element(2, "RadInstrumentModelName", "256-channel spectrometer on an RS232 line");
  xml += Element(2, "RadInstrumentClassCode", "Other");
  xml += Indent(2) + "<RadInstrumentVersion>\n";
  xml += Element(3, "Remark", "The software that wrote this file: " + details.softwareName + ".");
  xml += Element(3, "RadInstrumentComponentName", "Software");
  xml += Element(3, "RadInstrumentComponentVersion", OneWord(details.softwareVersion));
  xml += Indent(2) + "</RadInstrumentVersion>\n";
  return xml + Indent(1) + "</RadInstrumentInformation>\n";
}

std::string EnergyCalibrationElement(const std::optional<EnergyCalibration>& calibration) {
  std::string xml = Indent(1) + "<EnergyCalibration id=\"" + std::string(kCalibrationId) + "\">\n";
  if (calibration) {
    xml += Element(2, "Remark",
                   "Energy calibration " + calibration->origin + ": " + FormulaText(*calibration) +
                       ", x = 0 at the start of the first channel of ChannelData.");
    xml += Element(2, "CoefficientValues", TermsText(*calibration, " "));
  } else {
    xml += Element(2, "Remark", kNoCalibrationRemark);
    xml += Element(2, "CoefficientValues", kNoCalibrationTerms);
  }
  return xml + Indent(1) + "</EnergyCalibration>\n";
}

}  // namespace

std::optional<std::string> EncodeN42(const SpectrumWords& words, const ExportDetails& details) {
  if (words[EXPOSURE_WORD] == 0) return std::nullopt;
  const std::string exposure = XmlDuration(words[EXPOSURE_WORD]);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<RadInstrumentData xmlns=\"" + std::string(N42_NAMESPACE) + "\">\n";
  xml += Element(1, "RadInstrumentDataCreatorName", OneWord(details.softwareName));
  xml += InstrumentInformation(details);

  xml += Indent(1) + "<RadDetectorInformation id=\"detector\">\n";
  xml += Element(2, "RadDetectorCategoryCode", "Other");
  xml += Element(2, "RadDetectorKindCode", "Other");
  xml += Element(2, "RadDetectorDescription",
                 "256 channels; channel c of 1 to 256 holds the events of byte value c - 1");
  xml += Indent(1) + "</RadDetectorInformation>\n";
  xml += EnergyCalibrationElement(details.calibration);

  xml += Indent(1) + "<RadMeasurement id=\"measurement\">\n";
  xml += Element(2, "Remark",
                 "Converted from " + details.sourceName +
                     ", which holds no time of day: StartDateTime is the modification time of "
                     "the file less the exposure.");
  xml += Element(2, "MeasurementClassCode", "NotSpecified");
  xml += Element(2, "StartDateTime", XmlDateTime(details.startTime));
  xml += Element(2, "RealTimeDuration", exposure);
  xml += Indent(2) +
         "<Spectrum id=\"spectrum\" radDetectorInformationReference=\"detector\" "
         "energyCalibrationReference=\"" +
         std::string(kCalibrationId) + "\">\n";
  xml += Element(3, "Remark",
                 "ChannelData lists channels 1 to 256 in order; channel c holds the events of "
                 "byte value c - 1.");
  xml += Element(3, "LiveTimeDuration", exposure);
  xml += ChannelData(words);
  xml += Indent(2) + "</Spectrum>\n";
  xml += Indent(1) + "</RadMeasurement>\n";
  xml += details.n42AnalysisResults;
  xml += "</RadInstrumentData>\n";
  return xml;
}

}  // namespace spectro::tool
