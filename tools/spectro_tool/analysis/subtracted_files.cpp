#include "spectro_tool/analysis/subtracted_files.h"

#include <charconv>
#include <vector>

#include "spectro_tool/decimal_text.h"
#include "spectro_tool/text_escape.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTableHeader =
    "channel,net_counts,uncertainty,gross_counts,background_counts";
constexpr std::size_t kHeaderLines = 7;
constexpr std::uint32_t kMostWord = 0xFFFF;
constexpr int kCountsPerLine = 16;
constexpr std::size_t kIndentSpaces = 2;
// The ids that EncodeN42 gives its detector and its calibration.
constexpr std::string_view kDetectorId = "detector";
constexpr std::string_view kCalibrationId = "energy-calibration";
constexpr std::string_view kDocumentEnd = "</RadInstrumentData>\n";
constexpr std::string_view kGrossClass =
    "<MeasurementClassCode>NotSpecified</MeasurementClassCode>";

void Line(std::string& csv, std::string_view text) {
  csv += text;
  csv += kLineEnd;
}

std::string Indent(int depth) {
  return std::string(static_cast<std::size_t>(depth) * kIndentSpaces, ' ');
}

std::string Element(int depth, std::string_view name, std::string_view text) {
  return Indent(depth) + "<" + std::string(name) + ">" + XmlText(text) + "</" + std::string(name) +
         ">\n";
}

template <class Value>
std::string ChannelData(const Value& valueOf) {
  std::string data = Indent(3) + "<ChannelData compressionCode=\"None\">";
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    data += (channel - FIRST_CHANNEL) % kCountsPerLine == 0 ? "\n" + Indent(4) : " ";
    data += valueOf(static_cast<std::size_t>(channel));
  }
  return data + "\n" + Indent(3) + "</ChannelData>\n";
}

template <class Value>
std::string Spectrum(std::string_view id, std::string_view remark, std::uint16_t exposure,
                     const Value& valueOf) {
  std::string xml = Indent(2) + "<Spectrum id=\"" + std::string(id) +
                    "\" radDetectorInformationReference=\"" + std::string(kDetectorId) +
                    "\" energyCalibrationReference=\"" + std::string(kCalibrationId) + "\">\n";
  xml += Element(3, "Remark", remark);
  xml += Element(3, "LiveTimeDuration", XmlDuration(exposure));
  xml += ChannelData(valueOf);
  return xml + Indent(2) + "</Spectrum>\n";
}

std::string Measurement(std::string_view id, std::string_view remark, std::string_view classCode,
                        std::int64_t start, std::uint16_t exposure, const std::string& spectra) {
  std::string xml = Indent(1) + "<RadMeasurement id=\"" + std::string(id) + "\">\n";
  xml += Element(2, "Remark", remark);
  xml += Element(2, "MeasurementClassCode", classCode);
  xml += Element(2, "StartDateTime", XmlDateTime(start));
  xml += Element(2, "RealTimeDuration", XmlDuration(exposure));
  return xml + spectra + Indent(1) + "</RadMeasurement>\n";
}

std::string Formulas(const SubtractedSpectrum& s) {
  return "net_counts = gross_counts - r background_counts with r = LiveTime / "
         "BackgroundLiveTime = " +
         ShortestDecimal(s.scale) + "; uncertainty = sqrt(gross_counts + r^2 background_counts)" +
         " from the counts alone: u(r) = " + ShortestDecimal(s.scaleUncertainty) +
         " from the exposures in whole seconds (0.5 s / sqrt(3) each) is common to all channels";
}

// ---- reading the CSV back ----

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

std::optional<std::uint16_t> Word(std::string_view text, std::uint32_t least) {
  std::uint32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size() ||
      value < least || value > kMostWord)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The value of the line "name,value", none when it is another line.
std::optional<std::string_view> Named(std::string_view line, std::string_view name) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != 2 || fields[0] != name) return std::nullopt;
  return fields[1];
}

}  // namespace

std::string EncodeSubtractedCsv(const SubtractedSpectrum& s, const ExportDetails& details,
                                std::string_view backgroundName) {
  std::string csv;
  const std::string exposure = std::to_string(s.gross[EXPOSURE_WORD]);
  Line(csv, "LiveTime," + exposure);
  Line(csv, "RealTime," + exposure);
  Line(csv, "StartTime," + XmlDateTime(details.startTime));
  Line(csv, "BackgroundLiveTime," + std::to_string(s.background[EXPOSURE_WORD]));
  Line(csv, "Scale," + ShortestDecimal(s.scale));
  Line(csv, "ScaleUncertainty," + ShortestDecimal(s.scaleUncertainty));
  std::string remark = "channel c of 1 to 256 holds the events of byte value c-1; " +
                       details.sourceName + " less " + std::string(backgroundName) + ": " +
                       Formulas(s);
  for (char& c : remark) {
    if (c == ',' || c == '\r' || c == '\n') c = ' ';  // one field on one line
  }
  Line(csv, "Remark," + remark);
  Line(csv, kTableHeader);
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    const auto c = static_cast<std::size_t>(channel);
    Line(csv, std::to_string(channel) + "," + ShortestDecimal(s.net[c]) + "," +
                  ShortestDecimal(s.uncertainty[c]) + "," + std::to_string(s.gross[c]) + "," +
                  std::to_string(s.background[c]));
  }
  return csv;
}

std::optional<std::string> EncodeSubtractedN42(const SubtractedSpectrum& s,
                                               const ExportDetails& details,
                                               std::string_view backgroundName) {
  std::optional<std::string> xml = EncodeN42(s.gross, details);
  if (!xml) return std::nullopt;
  const std::size_t gross = xml->find(kGrossClass);
  if (gross == std::string::npos) return std::nullopt;
  xml->replace(gross, kGrossClass.size(),
               "<MeasurementClassCode>Foreground</MeasurementClassCode>");

  const std::uint16_t tg = s.gross[EXPOSURE_WORD];
  const std::uint16_t tb = s.background[EXPOSURE_WORD];
  const std::string background(backgroundName);
  std::string more = Measurement(
      "background-measurement",
      "The background spectrum " + background + ", subtracted from " + details.sourceName +
          " scaled by exposure; it holds no time of day, so StartDateTime is that of " +
          details.sourceName + ".",
      "Background", details.startTime, tb,
      Spectrum("background-spectrum",
               "ChannelData lists channels 1 to 256 of " + background + " in order.", tb,
               [&](std::size_t c) { return std::to_string(s.background[c]); }));
  const std::string spectra =
      Spectrum("net-spectrum",
               "Net counts of channels 1 to 256: " + details.sourceName + " less " + background +
                   "; " + Formulas(s) + ". Net counts may be negative or fractional.",
               tg, [&](std::size_t c) { return ShortestDecimal(s.net[c]); }) +
      Spectrum("net-uncertainty",
               "Not counts: the standard uncertainty of each channel of net-spectrum, "
               "sqrt(gross + r^2 background).",
               tg, [&](std::size_t c) { return ShortestDecimal(s.uncertainty[c]); });
  more +=
      Measurement("net-measurement",
                  "The background-subtracted spectrum of " + details.sourceName +
                      " with its uncertainties; its times are those of " + details.sourceName + ".",
                  "NotSpecified", details.startTime, tg, spectra);
  const std::size_t end = xml->rfind(kDocumentEnd);
  if (end == std::string::npos) return std::nullopt;
  xml->insert(end, more);
  return xml;
}

bool DecodeSubtractedCsv(std::string_view text, SpectrumWords& gross, SpectrumWords& background,
                         std::string& error) {
  const std::string notOurs = "not a subtracted spectrum as spectro_tool subtract writes it: ";
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.size() < kHeaderLines + 1 + LAST_CHANNEL) {
    error = notOurs + "fewer lines than the 7 ahead of the table, its header and 256 channels";
    return false;
  }
  const std::optional<std::string_view> live = Named(lines[0], "LiveTime");
  const std::optional<std::string_view> backgroundLive = Named(lines[3], "BackgroundLiveTime");
  const std::optional<std::uint16_t> tg = live ? Word(*live, 0) : std::nullopt;
  const std::optional<std::uint16_t> tb = backgroundLive ? Word(*backgroundLive, 1) : std::nullopt;
  if (!tg || !tb) {
    error = notOurs + "line 1 must be LiveTime and line 4 BackgroundLiveTime, whole seconds";
    return false;
  }
  if (lines[kHeaderLines] != kTableHeader) {
    error = notOurs + "line 8 must be the header " + std::string(kTableHeader);
    return false;
  }
  gross[EXPOSURE_WORD] = *tg;
  background[EXPOSURE_WORD] = *tb;
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    const std::size_t number = kHeaderLines + static_cast<std::size_t>(channel);
    const std::vector<std::string_view> fields = Fields(lines[number]);
    const bool ok = fields.size() == 5 && fields[0] == std::to_string(channel);
    const std::optional<std::uint16_t> g = ok ? Word(fields[3], 0) : std::nullopt;
    const std::optional<std::uint16_t> b = ok ? Word(fields[4], 0) : std::nullopt;
    if (!g || !b) {
      error = notOurs + "line " + std::to_string(number + 1) + " must be channel " +
              std::to_string(channel) + " with its gross and background counts, 0 to 65535";
      return false;
    }
    gross[static_cast<std::size_t>(channel)] = *g;
    background[static_cast<std::size_t>(channel)] = *b;
  }
  return true;
}

}  // namespace spectro::tool
