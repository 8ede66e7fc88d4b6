#include "spectro_tool/info_report.h"

#include <array>
#include <charconv>

#include "spectro_tool/text_escape.h"

namespace spectro::tool {
namespace {

constexpr int kTextRateDecimals = 3;
constexpr std::size_t kNumberChars = 64;
constexpr std::size_t kLabelWidth = 16;

// Counts per second in fixed notation for people; the shortest form that reads
// back exactly for JSON. Neither depends on the locale.
std::string FixedRate(double rate) {
  std::array<char, kNumberChars> chars{};
  const auto result = std::to_chars(chars.data(), chars.data() + chars.size(), rate,
                                    std::chars_format::fixed, kTextRateDecimals);
  return std::string(chars.data(), result.ptr);
}

std::string ShortestRate(double rate) {
  std::array<char, kNumberChars> chars{};
  const auto result = std::to_chars(chars.data(), chars.data() + chars.size(), rate);
  return std::string(chars.data(), result.ptr);
}

std::string Field(std::string label, const std::string& value) {
  label += ":";
  label.resize(std::max(label.size() + 1, kLabelWidth), ' ');
  return "  " + label + value + "\n";
}

std::string RoiName(const Roi& roi) {
  return std::to_string(roi.first) + ":" + std::to_string(roi.last);
}

std::string TextBlock(const InfoEntry& entry) {
  const SpectrumFigures& f = *entry.figures;
  std::string text = OneLine(entry.file) + "\n";
  text += Field("format", std::string(ExtensionOf(entry.format)));
  text += Field("exposure", std::to_string(f.exposure) + " s");
  text += Field("total counts", std::to_string(f.totalCounts));
  text += Field("counts/s", f.countsPerSecond ? FixedRate(*f.countsPerSecond) : "n/a (exposure 0)");
  text += Field("peak channel", f.peakChannel ? std::to_string(*f.peakChannel) + " (" +
                                                    std::to_string(f.peakCounts) + " counts)"
                                              : "none (every channel is empty)");
  if (f.roi) text += Field("ROI " + RoiName(*f.roi), std::to_string(f.roiSum) + " counts");
  return text;
}

std::string Member(std::string_view name, const std::string& value) {
  return JsonString(name) + ": " + value;
}

std::string JsonObject(const InfoEntry& entry) {
  std::string json = "  {" + Member("file", JsonString(entry.file));
  if (!entry.figures) return json + ", " + Member("error", JsonString(entry.error)) + "}";
  const SpectrumFigures& f = *entry.figures;
  json += ", " + Member("format", JsonString(NameOf(entry.format)));
  json += ", " + Member("exposure_s", std::to_string(f.exposure));
  json += ", " + Member("total_counts", std::to_string(f.totalCounts));
  json += ", " + Member("counts_per_second",
                        f.countsPerSecond ? ShortestRate(*f.countsPerSecond) : "null");
  json += ", " + Member("peak_channel", f.peakChannel ? std::to_string(*f.peakChannel) : "null");
  json += ", " + Member("peak_counts", std::to_string(f.peakCounts));
  if (f.roi) {
    json += ", " + Member("roi", "{" + Member("first", std::to_string(f.roi->first)) + ", " +
                                     Member("last", std::to_string(f.roi->last)) + ", " +
                                     Member("sum", std::to_string(f.roiSum)) + "}");
  }
  return json + "}";
}

}  // namespace

std::string InfoText(const std::vector<InfoEntry>& entries) {
  std::string text;
  for (const InfoEntry& entry : entries) {
    if (!entry.figures) continue;
    if (!text.empty()) text += "\n";
    text += TextBlock(entry);
  }
  return text;
}

std::string InfoJson(const std::vector<InfoEntry>& entries) {
  std::string json = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    json += i == 0 ? "\n" : ",\n";
    json += JsonObject(entries[i]);
  }
  return json + (entries.empty() ? "]\n" : "\n]\n");
}

}  // namespace spectro::tool
