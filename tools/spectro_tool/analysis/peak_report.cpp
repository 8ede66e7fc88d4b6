#include "spectro_tool/analysis/peak_report.h"

#include <array>
#include <charconv>
#include <cmath>

#include "spectro_tool/decimal_text.h"
#include "spectro_tool/text_escape.h"

namespace spectro::tool::analysis {
namespace {

constexpr double kChannelMiddle = 0.5;
constexpr int kScriptDigits = 6;
constexpr int kMostDecimals = 6;
constexpr std::size_t kNumberChars = 64;

// Six significant digits, the same on every platform for the same double.
std::string Figure(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  std::array<char, kNumberChars> chars{};
  const auto result = std::to_chars(chars.data(), chars.data() + chars.size(), value,
                                    std::chars_format::general, kScriptDigits);
  std::string text(chars.data(), result.ptr);
  if (text == "-0") text = "0";
  return text;
}

// The decimals that show an uncertainty to its second significant digit.
int DecimalsFor(double sigma) {
  if (!(sigma > 0)) return 2;
  const int decimals = 1 - static_cast<int>(std::floor(std::log10(sigma)));
  return std::clamp(decimals, 0, kMostDecimals);
}

std::string Measured(double value, double sigma) {
  const int decimals = DecimalsFor(sigma);
  return FixedDecimal(value, decimals) + " +- " + FixedDecimal(sigma, decimals);
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text + " ";
}

double Slope(const EnergyCalibration& calibration, double x) {
  return calibration.terms[1] + 2 * calibration.terms[2] * x;
}

std::string TailText(const AnalysisSettings& settings) {
  switch (settings.tailMode) {
    case TailMode::Free:
      return "auto";
    case TailMode::None:
      return "none";
    case TailMode::Fixed:
      return ShortestDecimal(settings.tail);
  }
  return "auto";
}

std::string PeakList(const PeakAnalysis& analysis, std::size_t group) {
  std::string list;
  std::vector<std::size_t> members;
  for (std::size_t p = 0; p < analysis.peaks.size(); ++p)
    if (analysis.peaks[p].group == static_cast<int>(group)) members.push_back(p + 1);
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) list += i + 1 == members.size() ? " and " : ", ";
    list += std::to_string(members[i]);
  }
  return (members.size() == 1 ? "peak " : "peaks ") + list;
}

std::string ShapeText(const GroupResult& group, const PeakResult& first) {
  if (group.widthFixed)
    return "the expected FWHM (the counts do not fix the width)" +
           std::string(first.tail > 0 ? ", tail " + ShortestDecimal(first.tail) + " sigma given"
                                      : ", no tail");
  if (group.tailed)
    return "tail from " + Measured(first.tail, first.tailSigma) + " sigma below the centre (" +
           FixedDecimal(100 * TailShare(first.tail), 1) + " % of the area; 2 ln L ratio " +
           FixedDecimal(group.tailStatistic, 1) + ")";
  if (first.tail > 0) return "tail " + ShortestDecimal(first.tail) + " sigma, as given";
  if (group.request.tailMode == TailMode::None && group.tailStatistic > 0)
    return "Gaussian: the counts do not support a tail (2 ln L ratio " +
           FixedDecimal(group.tailStatistic, 1) + ", below 3.84)";
  return "Gaussian";
}

std::string FitText(const GroupResult& group) {
  const FitResult& fit = group.fit;
  return "deviance " + FixedDecimal(fit.deviance, 1) + " for " +
         std::to_string(fit.degreesOfFreedom) + " degrees of freedom (" +
         FixedDecimal(fit.deviance / fit.degreesOfFreedom, 2) + ")";
}

std::string ChannelsText(const std::vector<int>& channels) {
  std::string text;
  for (std::size_t i = 0; i < channels.size(); ++i)
    text += (i == 0 ? "" : ", ") + std::to_string(channels[i]);
  return text;
}

std::string Member(std::string_view name, const std::string& value) {
  return JsonString(name) + ": " + value;
}

std::string JsonList(const std::vector<int>& values) {
  std::string json = "[";
  for (std::size_t i = 0; i < values.size(); ++i)
    json += (i == 0 ? "" : ", ") + std::to_string(values[i]);
  return json + "]";
}

// The figures of one peak by name, for JSON and CSV alike; "" where none.
struct PeakFigures {
  std::vector<std::pair<std::string, std::string>> fields;
};

PeakFigures FiguresOf(const PeakReport& report, std::size_t p) {
  const PeakAnalysis& analysis = *report.analysis;
  const PeakResult& peak = analysis.peaks[p];
  const GroupResult& group = analysis.groups[static_cast<std::size_t>(peak.group)];
  const bool answered = peak.refusal.empty();
  const auto number = [&](double value) { return answered ? Figure(value) : ""; };
  PeakFigures f;
  const auto add = [&](const char* name, std::string value) { f.fields.emplace_back(name, value); };
  add("peak", std::to_string(p + 1));
  add("asked", peak.asked ? "true" : "false");
  add("channel", Figure(peak.centre + kChannelMiddle));
  add("channel_sigma", number(peak.centreSigma));
  const bool calibrated = report.calibration.has_value();
  const double slope = calibrated ? Slope(*report.calibration, peak.centre) : 0;
  add("energy_keV", calibrated ? number(EnergyAt(*report.calibration, peak.centre)) : "");
  add("energy_sigma_keV", calibrated ? number(std::fabs(slope) * peak.centreSigma) : "");
  add("fwhm_channels", number(peak.fwhm));
  add("fwhm_sigma_channels", answered && !peak.widthFixed ? Figure(peak.fwhmSigma) : "");
  add("fwhm_keV", calibrated ? number(peak.fwhm * slope) : "");
  add("fwhm_sigma_keV",
      calibrated && answered && !peak.widthFixed ? Figure(peak.fwhmSigma * slope) : "");
  add("width_fixed", peak.widthFixed ? "true" : "false");
  add("net_area", number(peak.area));
  add("net_area_sigma", number(peak.areaSigma));
  add("background", number(peak.background));
  add("background_sigma", number(peak.backgroundSigma));
  add("significance", number(peak.significance));
  add("tail_sigmas", answered && peak.tail > 0 ? Figure(peak.tail) : "");
  add("tail_sigma", answered && peak.tailSigma > 0 ? Figure(peak.tailSigma) : "");
  add("fit_first_channel", std::to_string(group.firstChannel));
  add("fit_last_channel", std::to_string(group.lastChannel));
  add("deviance", group.refusal.empty() ? Figure(group.fit.deviance) : "");
  add("degrees_of_freedom",
      group.refusal.empty() ? std::to_string(group.fit.degreesOfFreedom) : "");
  add("refusal", peak.refusal);
  return f;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Indent(int depth) { return std::string(static_cast<std::size_t>(2 * depth), ' '); }

std::string Element(int depth, std::string_view name, std::string_view text,
                    std::string_view attributes = "") {
  return Indent(depth) + "<" + std::string(name) + std::string(attributes) + ">" + XmlText(text) +
         "</" + std::string(name) + ">\n";
}

std::string Setting(int depth, std::string_view name, std::string_view value,
                    std::string_view units) {
  return Indent(depth) + "<AnalysisAlgorithmSetting>\n" +
         Element(depth + 1, "AnalysisAlgorithmSettingName", name) +
         Element(depth + 1, "AnalysisAlgorithmSettingValue", value) +
         Element(depth + 1, "AnalysisAlgorithmSettingUnits", units) + Indent(depth) +
         "</AnalysisAlgorithmSetting>\n";
}

}  // namespace

std::string PeaksText(const PeakReport& report) {
  const PeakAnalysis& analysis = *report.analysis;
  const AnalysisSettings& s = report.settings;
  std::string text = OneLine(report.file) + ": " + std::to_string(analysis.peaks.size()) +
                     (analysis.peaks.size() == 1 ? " peak" : " peaks") + " (threshold " +
                     ShortestDecimal(s.threshold) + " sigma, expected FWHM " +
                     ShortestDecimal(s.searchFwhm) + " channels, tail " + TailText(s) + ")\n";
  if (!analysis.saturated.empty())
    text += "  saturated (65535), left out of the fits: channels " +
            ChannelsText(analysis.saturated) + "\n";
  if (analysis.peaks.empty()) return text;
  const bool calibrated = report.calibration.has_value();
  text += "  " + Padded("peak", 5) + Padded("channel", 17) +
          (calibrated ? Padded("keV", 17) + Padded("FWHM keV", 15) : "") + Padded("FWHM ch", 15) +
          Padded("net area", 17) + Padded("background", 15) + "signif.\n";
  for (std::size_t p = 0; p < analysis.peaks.size(); ++p) {
    const PeakResult& peak = analysis.peaks[p];
    std::string line = "  " + Padded(std::to_string(p + 1), 5);
    if (!peak.refusal.empty()) {
      text += line + "near channel " + FixedDecimal(peak.centre + kChannelMiddle, 1) +
              ": not answered: " + peak.refusal + "\n";
      continue;
    }
    line += Padded(Measured(peak.centre + kChannelMiddle, peak.centreSigma), 17);
    const auto width = [&](double scale) {
      return peak.widthFixed ? FixedDecimal(peak.fwhm * scale, 2) + " (fixed)"
                             : Measured(peak.fwhm * scale, peak.fwhmSigma * scale);
    };
    if (calibrated) {
      const double slope = Slope(*report.calibration, peak.centre);
      line += Padded(
          Measured(EnergyAt(*report.calibration, peak.centre), std::fabs(slope) * peak.centreSigma),
          17);
      line += Padded(width(slope), 15);
    }
    line += Padded(width(1), 15) + Padded(Measured(peak.area, peak.areaSigma), 17) +
            Padded(Measured(peak.background, peak.backgroundSigma), 15) +
            FixedDecimal(peak.significance, 1);
    text += line + "\n";
  }
  for (std::size_t g = 0; g < analysis.groups.size(); ++g) {
    const GroupResult& group = analysis.groups[g];
    text += "  fit of channels " + std::to_string(group.firstChannel) + " to " +
            std::to_string(group.lastChannel) + ": " + PeakList(analysis, g);
    if (!group.saturated.empty())
      text += ", without saturated channels " + ChannelsText(group.saturated);
    if (!group.refusal.empty()) {
      text += ": " + group.refusal + "\n";
      continue;
    }
    const PeakResult* first = nullptr;
    for (const PeakResult& peak : analysis.peaks)
      if (peak.group == static_cast<int>(g) && first == nullptr) first = &peak;
    text += "\n    " + ShapeText(group, *first) + "; " + FitText(group) + "\n";
  }
  text +=
      "  1-sigma uncertainties from the observed Fisher information; net area and "
      "background in counts, the background within 1.5 FWHM of the centroid\n";
  return text;
}

std::string PeaksJson(const PeakReport& report) {
  const PeakAnalysis& analysis = *report.analysis;
  const AnalysisSettings& s = report.settings;
  std::string json = "{" + Member("file", JsonString(report.file));
  json += ", " + Member("settings", "{" + Member("threshold_sigma", Figure(s.threshold)) + ", " +
                                        Member("expected_fwhm_channels", Figure(s.searchFwhm)) +
                                        ", " + Member("tail", JsonString(TailText(s))) + "}");
  json += ", " + Member("saturated_channels", JsonList(analysis.saturated));
  json += ",\n " + Member("peaks", "[");
  for (std::size_t p = 0; p < analysis.peaks.size(); ++p) {
    json += (p == 0 ? "\n  {" : ",\n  {");
    const PeakFigures f = FiguresOf(report, p);
    for (std::size_t i = 0; i < f.fields.size(); ++i) {
      const auto& [name, value] = f.fields[i];
      std::string shown = value.empty() ? "null" : value;
      if (name == "refusal") shown = value.empty() ? "null" : JsonString(value);
      json += (i == 0 ? "" : ", ") + Member(name, shown);
    }
    json += "}";
  }
  json += analysis.peaks.empty() ? "]" : "\n ]";
  json += ",\n " + Member("fits", "[");
  for (std::size_t g = 0; g < analysis.groups.size(); ++g) {
    const GroupResult& group = analysis.groups[g];
    json += (g == 0 ? "\n  {" : ",\n  {");
    json += Member("first_channel", std::to_string(group.firstChannel));
    json += ", " + Member("last_channel", std::to_string(group.lastChannel));
    json += ", " + Member("saturated_channels", JsonList(group.saturated));
    const bool fitted = group.refusal.empty();
    json += ", " + Member("deviance", fitted ? Figure(group.fit.deviance) : "null");
    json += ", " + Member("degrees_of_freedom",
                          fitted ? std::to_string(group.fit.degreesOfFreedom) : "null");
    json += ", " + Member("tail_kept", group.tailed ? "true" : "false");
    json += ", " + Member("tail_statistic", Figure(group.tailStatistic));
    json += ", " + Member("width_fixed", group.widthFixed ? "true" : "false");
    json += ", " + Member("refusal", fitted ? "null" : JsonString(group.refusal)) + "}";
  }
  json += analysis.groups.empty() ? "]" : "\n ]";
  return json + "}\n";
}

std::string PeaksCsv(const PeakReport& report) {
  std::string csv = "file";
  const std::size_t peaks = report.analysis->peaks.size();
  std::vector<PeakFigures> all;
  for (std::size_t p = 0; p < peaks; ++p)
    all.push_back(FiguresOf(report, p));
  // The header names the fields even without a peak to show them.
  PeakAnalysis one;
  one.peaks.emplace_back();
  one.groups.emplace_back();
  PeakReport example = report;
  example.analysis = &one;
  for (const auto& field : FiguresOf(example, 0).fields)
    csv += "," + field.first;
  csv += "\r\n";
  for (const PeakFigures& f : all) {
    csv += CsvField(report.file);
    for (const auto& field : f.fields)
      csv += "," + CsvField(field.second);
    csv += "\r\n";
  }
  return csv;
}

std::string PeaksN42Results(const PeakReport& report, const std::string& softwareVersion) {
  const PeakAnalysis& analysis = *report.analysis;
  const AnalysisSettings& s = report.settings;
  std::string remark =
      "Peaks found by a zero-area filter and fitted by Poisson maximum "
      "likelihood (Gaussian core, low-energy exponential tail where the "
      "likelihood ratio supports it, linear background); net areas with "
      "their 1-sigma uncertainties from the observed Fisher information.";
  std::string left;
  std::size_t written = 0;
  std::string peaksXml;
  for (std::size_t p = 0; p < analysis.peaks.size(); ++p) {
    const PeakResult& peak = analysis.peaks[p];
    const double energy = EnergyAt(*report.calibration, peak.centre);
    const double slope = Slope(*report.calibration, peak.centre);
    if (!peak.refusal.empty() || !(energy > 0) || !(peak.fwhm * slope > 0)) {
      left += " Peak " + std::to_string(p + 1) + " near channel " +
              FixedDecimal(peak.centre + kChannelMiddle, 1) + " is left out: " +
              (peak.refusal.empty() ? "its energy is not above 0 keV" : peak.refusal) + ".";
      continue;
    }
    ++written;
    peaksXml += Indent(3) + "<SpectrumPeak>\n";
    peaksXml += Element(4, "Remark",
                        "Peak " + std::to_string(p + 1) + ": channel " +
                            Measured(peak.centre + kChannelMiddle, peak.centreSigma) + ", energy " +
                            Measured(energy, std::fabs(slope) * peak.centreSigma) + " keV, FWHM " +
                            (peak.widthFixed ? FixedDecimal(peak.fwhm, 2) + " channels (fixed)"
                                             : Measured(peak.fwhm, peak.fwhmSigma) + " channels") +
                            ", background " + Measured(peak.background, peak.backgroundSigma) +
                            " counts, significance " + FixedDecimal(peak.significance, 1) + ".");
    peaksXml += Element(4, "SpectrumPeakEnergyValue", Figure(energy), " units=\"keV\"");
    peaksXml += Element(4, "SpectrumPeakFWHMValue", Figure(peak.fwhm * slope), " units=\"keV\"");
    peaksXml += Element(4, "SpectrumPeakNetAreaValue", Figure(peak.area));
    peaksXml += Element(4, "SpectrumPeakNetAreaUncertaintyValue", Figure(peak.areaSigma));
    peaksXml += Indent(3) + "</SpectrumPeak>\n";
  }
  std::string xml = Indent(1) + "<AnalysisResults radMeasurementReferences=\"measurement\">\n";
  xml += Element(2, "Remark", remark + left);
  xml += Element(2, "AnalysisAlgorithmName", "spectro_tool peaks");
  xml += Element(2, "AnalysisAlgorithmCreatorName", "spectro_tool");
  xml += Element(2, "AnalysisAlgorithmDescription",
                 "Search: second derivative of a Gaussian of the expected FWHM, made zero-area; "
                 "fit: Poisson maximum likelihood per group of overlapping peaks.");
  xml += Indent(2) + "<AnalysisAlgorithmVersion>\n";
  xml += Element(3, "AnalysisAlgorithmComponentName", "spectro_tool");
  xml += Element(3, "AnalysisAlgorithmComponentVersion", softwareVersion);
  xml += Indent(2) + "</AnalysisAlgorithmVersion>\n";
  xml += Setting(2, "threshold", Figure(s.threshold), "sigma");
  xml += Setting(2, "expected_FWHM", Figure(s.searchFwhm), "channels");
  xml += Setting(2, "tail", TailText(s), "sigma");
  xml += Element(2, "AnalysisResultStatusCode", "Success");
  xml += Element(2, "AnalysisResultDescription",
                 std::to_string(written) + (written == 1 ? " peak" : " peaks") + " reported.");
  xml += Indent(2) + "<SpectrumPeakAnalysisResults>\n" + peaksXml + Indent(2) +
         "</SpectrumPeakAnalysisResults>\n";
  return xml + Indent(1) + "</AnalysisResults>\n";
}

}  // namespace spectro::tool::analysis
