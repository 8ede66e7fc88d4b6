#include "spectro_tool/analysis/net_report.h"

#include <algorithm>
#include <cmath>

#include "spectro_tool/decimal_text.h"
#include "spectro_tool/text_escape.h"

namespace spectro::tool {
namespace {

constexpr std::size_t kLabelWidth = 24;
constexpr int kUncertaintyDigits = 2;
constexpr int kLimitDigits = 3;
constexpr int kMostDecimals = 12;
constexpr double kDecimalBase = 10.0;

// The decimal place (1 the first after the point, -1 the tens) at which `x`
// has `digits` significant digits.
int PlaceFor(double x, int digits) {
  if (!(std::fabs(x) > 0) || !std::isfinite(x)) return 0;
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(x))));
  return std::min(digits - 1 - exponent, kMostDecimals);
}

// `value` rounded at `place`, with as many decimals as that needs.
std::string Rounded(double value, int place) {
  if (place >= 0) return FixedDecimal(value, place);
  const double unit = std::pow(kDecimalBase, -place);
  return FixedDecimal(std::round(value / unit) * unit, 0);
}

std::string WithUncertainty(double value, double uncertainty) {
  const int place = PlaceFor(uncertainty, kUncertaintyDigits);
  return Rounded(value, place) + " +/- " + Rounded(uncertainty, place);
}

std::string Limit(double value) { return Rounded(value, PlaceFor(value, kLimitDigits)); }

std::string Field(std::string label, const std::string& value, int depth = 1) {
  label = std::string(static_cast<std::size_t>(depth) * 2, ' ') + label + ":";
  label.resize(std::max(label.size() + 1, kLabelWidth), ' ');
  return label + value + "\n";
}

std::string ContinuumName(Continuum continuum) {
  return continuum == Continuum::Flat ? "flat" : "linear";
}

std::string MethodName(const LimitOptions& limits) {
  return limits.method == LimitsMethod::Currie ? "Currie" : "ISO 11929";
}

std::string BackgroundSource(const NetResult& r) {
  std::string source;
  if (r.sides) {
    source = "side regions " + std::to_string(r.sides->left) + " and " +
             std::to_string(r.sides->right) + " channels, " + ContinuumName(r.sides->continuum);
  }
  if (r.spectrum) {
    if (!source.empty()) source += "; ";
    source += OneLine(r.spectrum->file) + ", " + std::to_string(r.spectrum->exposure) + " s, " +
              std::to_string(r.spectrum->grossCounts) + " counts in the ROI";
  }
  return source;
}

double BackgroundUncertainty(const NetModel& model) {
  return std::sqrt(std::max(0.0, NetCountsVariance(model) - model.sample.gross));
}

std::string LimitsText(const Measurand& y, const std::string& unit) {
  std::string text = Field("decision threshold", Limit(y.limits.decisionThreshold) + unit, 2);
  return text + Field("detection limit",
                      y.limits.detectionLimit ? Limit(*y.limits.detectionLimit) + unit
                                              : "none (the uncertainty of the calibration is "
                                                "too large for one)",
                      2);
}

std::string TextBlock(const NetEntry& entry) {
  const NetResult& r = *entry.result;
  const NetModel& m = r.model;
  std::string text = OneLine(entry.file) + "\n";
  text += Field("ROI", std::to_string(r.roi.first) + ":" + std::to_string(r.roi.last) + " (" +
                           std::to_string(r.roi.last - r.roi.first + 1) + " channels)");
  text += Field("exposure", ShortestDecimal(m.sample.exposure) + " s +/- " +
                                FixedDecimal(m.sample.exposureUncertainty, 2) + " s");
  text += Field("gross counts", ShortestDecimal(m.sample.gross));
  text += Field("background", WithUncertainty(BackgroundCounts(m), BackgroundUncertainty(m)) +
                                  " counts (" + BackgroundSource(r) + ")");
  text += Field("net counts", WithUncertainty(NetCounts(m), std::sqrt(NetCountsVariance(m))));
  text += Field("net rate", WithUncertainty(r.rate.value, r.rate.uncertainty) + " counts/s");
  text += LimitsText(r.rate, " counts/s");
  if (r.concentration) {
    std::string sensitivity = ShortestDecimal(*r.sensitivity);
    if (r.sensitivityUncertainty > 0)
      sensitivity += " +/- " + ShortestDecimal(r.sensitivityUncertainty);
    text += Field("concentration",
                  WithUncertainty(r.concentration->value, r.concentration->uncertainty) +
                      " Bq/m3 (sensitivity " + sensitivity + " 10^-4 m3/Bq/s)");
    text += LimitsText(*r.concentration, " Bq/m3");
  }
  text +=
      Field("limits", MethodName(r.limits) + ", k(1-alpha) = " + ShortestDecimal(r.limits.kAlpha) +
                          ", k(1-beta) = " + ShortestDecimal(r.limits.kBeta));
  text += Field("result", r.rate.aboveDecisionThreshold
                              ? "above the decision threshold: a net signal is recognised"
                              : "not above the decision threshold: no net signal is recognised");
  return text;
}

// ---- JSON ----

std::string Member(std::string_view name, const std::string& value) {
  return JsonString(name) + ": " + value;
}

std::string Number(double value) { return ShortestDecimal(value); }

std::string OptionalNumber(const std::optional<double>& value) {
  return value ? Number(*value) : "null";
}

std::string ContinuumJson(const ContinuumEstimate& c) {
  return "{" + Member("left_counts", std::to_string(c.leftCounts)) + ", " +
         Member("right_counts", std::to_string(c.rightCounts)) + ", " +
         Member("counts", Number(c.counts)) + ", " + Member("u", Number(std::sqrt(c.variance))) +
         "}";
}

std::string MeasurandJson(const Measurand& y) {
  return "{" + Member("value", Number(y.value)) + ", " + Member("u", Number(y.uncertainty)) + ", " +
         Member("decision_threshold", Number(y.limits.decisionThreshold)) + ", " +
         Member("detection_limit", OptionalNumber(y.limits.detectionLimit)) + "}";
}

std::string BackgroundJson(const NetResult& r) {
  std::string json = "{" + Member("counts", Number(BackgroundCounts(r.model))) + ", " +
                     Member("u", Number(BackgroundUncertainty(r.model)));
  if (r.sides) {
    json += ", " +
            Member("sides", "{" + Member("left", std::to_string(r.sides->left)) + ", " +
                                Member("right", std::to_string(r.sides->right)) + ", " +
                                Member("continuum", JsonString(ContinuumName(r.sides->continuum))) +
                                ", " + Member("sample", ContinuumJson(*r.continuum)) + "}");
  }
  if (r.spectrum) {
    std::string spectrum = "{" + Member("file", JsonString(r.spectrum->file)) + ", " +
                           Member("exposure_s", std::to_string(r.spectrum->exposure)) + ", " +
                           Member("gross_counts", std::to_string(r.spectrum->grossCounts));
    if (r.spectrum->continuum)
      spectrum += ", " + Member("continuum", ContinuumJson(*r.spectrum->continuum));
    json += ", " + Member("spectrum", spectrum + "}");
  }
  return json + "}";
}

std::string JsonObject(const NetEntry& entry) {
  std::string json = "  {" + Member("file", JsonString(entry.file));
  if (!entry.result) return json + ", " + Member("error", JsonString(entry.error)) + "}";
  const NetResult& r = *entry.result;
  const NetModel& m = r.model;
  json += ", " + Member("roi", "{" + Member("first", std::to_string(r.roi.first)) + ", " +
                                   Member("last", std::to_string(r.roi.last)) + "}");
  json += ", " + Member("exposure_s", Number(m.sample.exposure));
  json += ", " + Member("exposure_u_s", Number(m.sample.exposureUncertainty));
  json += ", " + Member("gross_counts", Number(m.sample.gross));
  json += ", " + Member("background", BackgroundJson(r));
  json += ", " + Member("net_counts", Number(NetCounts(m)));
  json += ", " + Member("net_counts_u", Number(std::sqrt(NetCountsVariance(m))));
  json += ", " + Member("net_rate_cps", MeasurandJson(r.rate));
  if (r.concentration) {
    json += ", " + Member("sensitivity", Number(*r.sensitivity));
    json += ", " + Member("sensitivity_u", Number(r.sensitivityUncertainty));
    json += ", " + Member("concentration_bq_m3", MeasurandJson(*r.concentration));
  }
  json += ", " + Member("limits", "{" + Member("method", JsonString(MethodName(r.limits))) + ", " +
                                      Member("k_alpha", Number(r.limits.kAlpha)) + ", " +
                                      Member("k_beta", Number(r.limits.kBeta)) + "}");
  json +=
      ", " + Member("above_decision_threshold", r.rate.aboveDecisionThreshold ? "true" : "false");
  return json + "}";
}

// ---- CSV ----

constexpr std::string_view kCsvHeader =
    "file,first,last,exposure_s,gross_counts,background_counts,background_u,net_counts,"
    "net_counts_u,net_rate_cps,net_rate_u_cps,decision_threshold_cps,detection_limit_cps,"
    "above_decision_threshold,concentration_bq_m3,concentration_u_bq_m3,"
    "decision_threshold_bq_m3,detection_limit_bq_m3,limits,error";
constexpr int kCsvNumberFields = 17;  // from first to detection_limit_bq_m3

// RFC 4180: a field with a comma, a quote or a line end goes in quotes.
std::string CsvField(std::string_view text) {
  const std::string valid = ValidUtf8(text);
  if (valid.find_first_of(",\"\r\n") == std::string::npos) return valid;
  std::string quoted = "\"";
  for (const char c : valid) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string CsvLine(const NetEntry& entry) {
  std::string line = CsvField(entry.file);
  if (!entry.result) {
    for (int i = 0; i < kCsvNumberFields + 1; ++i)
      line += ",";
    return line + "," + CsvField(entry.error) + "\n";
  }
  const NetResult& r = *entry.result;
  const NetModel& m = r.model;
  const auto add = [&](const std::string& field) { line += "," + field; };
  add(std::to_string(r.roi.first));
  add(std::to_string(r.roi.last));
  add(Number(m.sample.exposure));
  add(Number(m.sample.gross));
  add(Number(BackgroundCounts(m)));
  add(Number(BackgroundUncertainty(m)));
  add(Number(NetCounts(m)));
  add(Number(std::sqrt(NetCountsVariance(m))));
  add(Number(r.rate.value));
  add(Number(r.rate.uncertainty));
  add(Number(r.rate.limits.decisionThreshold));
  add(r.rate.limits.detectionLimit ? Number(*r.rate.limits.detectionLimit) : "");
  add(r.rate.aboveDecisionThreshold ? "true" : "false");
  if (r.concentration) {
    add(Number(r.concentration->value));
    add(Number(r.concentration->uncertainty));
    add(Number(r.concentration->limits.decisionThreshold));
    add(r.concentration->limits.detectionLimit ? Number(*r.concentration->limits.detectionLimit)
                                               : "");
  } else {
    line += ",,,,";
  }
  add(CsvField(MethodName(r.limits)));
  return line + ",\n";
}

}  // namespace

std::string NetText(const std::vector<NetEntry>& entries) {
  std::string text;
  for (const NetEntry& entry : entries) {
    if (!entry.result) continue;
    if (!text.empty()) text += "\n";
    text += TextBlock(entry);
  }
  return text;
}

std::string NetJson(const std::vector<NetEntry>& entries) {
  std::string json = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    json += i == 0 ? "\n" : ",\n";
    json += JsonObject(entries[i]);
  }
  return json + (entries.empty() ? "]\n" : "\n]\n");
}

std::string NetCsv(const std::vector<NetEntry>& entries) {
  std::string csv = std::string(kCsvHeader) + "\n";
  for (const NetEntry& entry : entries)
    csv += CsvLine(entry);
  return csv;
}

}  // namespace spectro::tool
