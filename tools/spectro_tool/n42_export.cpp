#include <time.h>

#include <array>
#include <cstdio>

#include "core/acquisition_state.h"
#include "spectro_tool/export_formats.h"
#include "spectro_tool/text_escape.h"

namespace spectro::tool {
namespace {

constexpr int kCountsPerLine = 16;
constexpr int kFirstYear = 1900;            // struct tm counts years from it, months from 0
constexpr std::size_t kDateTimeChars = 96;  // room for any int in each field

constexpr std::size_t kIndentSpaces = 2;

std::string Indent(int depth) {
  return std::string(static_cast<std::size_t>(depth) * kIndentSpaces, ' ');
}

// An element on a line of its own, its text escaped.
std::string Element(int depth, std::string_view name, std::string_view text) {
  return Indent(depth) + "<" + std::string(name) + ">" + XmlText(text) + "</" + std::string(name) +
         ">\n";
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

}  // namespace

std::string XmlDuration(std::uint32_t seconds) { return "PT" + std::to_string(seconds) + "S"; }

std::string XmlDateTime(std::int64_t secondsSinceEpoch) {
  const auto time = static_cast<time_t>(secondsSinceEpoch);
  struct tm utc {};
  if (gmtime_r(&time, &utc) == nullptr) return XmlDateTime(0);
  std::array<char, kDateTimeChars> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02dZ",
                utc.tm_year + kFirstYear, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text.data();
}

std::string EncodeN42(const SpectrumWords& words, const ExportDetails& details) {
  const std::string exposure = XmlDuration(words[EXPOSURE_WORD]);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<RadInstrumentData xmlns=\"" + std::string(N42_NAMESPACE) + "\">\n";
  xml += Element(1, "RadInstrumentDataCreatorName", details.creator);

  xml += Indent(1) + "<RadInstrumentInformation id=\"instrument\">\n";
  xml += Element(2, "RadInstrumentManufacturerName", "Unknown");
  xml += Element(2, "RadInstrumentModelName", "256-channel spectrometer on an RS-232 line");
  xml += Element(2, "RadInstrumentClassCode", "Other");
  xml += Indent(2) + "<RadInstrumentVersion>\n";
  xml += Element(3, "RadInstrumentComponentName", "Converting software");
  xml += Element(3, "RadInstrumentComponentVersion", details.creator);
  xml += Indent(2) + "</RadInstrumentVersion>\n";
  xml += Indent(1) + "</RadInstrumentInformation>\n";

  xml += Indent(1) + "<RadDetectorInformation id=\"detector\">\n";
  xml += Element(2, "RadDetectorCategoryCode", "Other");
  xml += Element(2, "RadDetectorKindCode", "Other");
  xml += Element(2, "RadDetectorDescription",
                 "256 channels; channel c of 1 to 256 holds the events of byte value c - 1");
  xml += Indent(1) + "</RadDetectorInformation>\n";

  xml += Indent(1) + "<RadMeasurement id=\"measurement\">\n";
  xml += Element(2, "Remark",
                 "Converted from " + details.sourceName +
                     ", which holds no time of day: StartDateTime is the modification time of "
                     "the file less the exposure.");
  xml += Element(2, "MeasurementClassCode", "NotSpecified");
  xml += Element(2, "StartDateTime", XmlDateTime(details.startTime));
  xml += Element(2, "RealTimeDuration", exposure);
  xml += Indent(2) + "<Spectrum id=\"spectrum\" radDetectorInformationReference=\"detector\">\n";
  xml += Element(3, "Remark",
                 "ChannelData lists channels 1 to 256 in order; channel c holds the events of "
                 "byte value c - 1.");
  xml += Element(3, "LiveTimeDuration", exposure);
  xml += ChannelData(words);
  xml += Indent(2) + "</Spectrum>\n";
  xml += Indent(1) + "</RadMeasurement>\n";
  xml += "</RadInstrumentData>\n";
  return xml;
}

}  // namespace spectro::tool
