#include "tool/export_readers.h"

#include <libxml/tree.h>

#include <charconv>
#include <functional>
#include <iterator>
#include <sstream>

#include "tool/n42_schema.h"

namespace spectro::tool::test {
namespace {

constexpr std::size_t kChannels = 256;

// The lines of a text whose every line ends in CR LF; false for a bare LF or
// a last line without its end.
bool CrLfLines(std::string_view text, std::vector<std::string>& lines) {
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return false;
    const std::string line(text.substr(0, end));
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) return false;
    lines.push_back(line);
    text.remove_prefix(end + 2);
  }
  return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    fields.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

bool WholeNumber(const std::string& text, std::uint32_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

bool Number(const std::string& text, double& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// "A B C", separated by white space, into three numbers.
bool ThreeNumbers(const std::string& text, std::array<double, 3>& terms) {
  std::istringstream tokens(text);
  std::vector<std::string> fields{std::istream_iterator<std::string>(tokens), {}};
  if (fields.size() != terms.size()) return false;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (!Number(fields[i], terms[i])) return false;
  }
  return true;
}

ReadBack Fail(ReadBack back, const std::string& problem) {
  back.problem = problem;
  return back;
}

}  // namespace

ReadBack ReadCsvExport(std::string_view text) {
  ReadBack back;
  std::vector<std::string> lines;
  if (!CrLfLines(text, lines)) return Fail(back, "a line does not end in CR LF");
  const std::array<std::string, 4> names = {"LiveTime", "RealTime", "StartTime", "Remark"};
  if (lines.size() != names.size() + 1 + kChannels)
    return Fail(back, std::to_string(lines.size()) + " lines");
  std::array<std::string, 4> values;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!lines[i].starts_with(names[i] + ","))
      return Fail(back, "line " + std::to_string(i + 1) + " is not " + names[i]);
    values[i] = lines[i].substr(names[i].size() + 1);
  }
  if (!WholeNumber(values[0], back.liveTime) || !WholeNumber(values[1], back.realTime))
    return Fail(back, "the times are not whole seconds");
  back.start = values[2];
  if (values[3].find(',') != std::string::npos) return Fail(back, "the Remark holds a comma");
  const std::string& header = lines[names.size()];
  const bool calibrated = header == "channel,energy_keV,counts";
  if (!calibrated && header != "channel,counts") return Fail(back, "header " + header);
  for (std::size_t i = 0; i < kChannels; ++i) {
    const std::vector<std::string> fields = Split(lines[names.size() + 1 + i], ',');
    std::uint32_t channel = 0;
    std::uint32_t count = 0;
    if (fields.size() != (calibrated ? 3u : 2u) || !WholeNumber(fields.front(), channel) ||
        channel != i + 1 || !WholeNumber(fields.back(), count))
      return Fail(back, "row " + std::to_string(i + 1));
    if (calibrated) {
      double energy = 0;
      if (!Number(fields[1], energy)) return Fail(back, "energy of row " + std::to_string(i + 1));
      back.energies.push_back(energy);
    }
    back.counts.push_back(count);
  }
  return back;
}

ReadBack ReadSpeExport(std::string_view text) {
  ReadBack back;
  std::vector<std::string> lines;
  if (!CrLfLines(text, lines)) return Fail(back, "a line does not end in CR LF");
  // Each record: its "$NAME:" line and the lines up to the next record.
  std::vector<std::pair<std::string, std::vector<std::string>>> records;
  for (const std::string& line : lines) {
    if (line.starts_with("$")) {
      records.emplace_back(line, std::vector<std::string>{});
    } else if (records.empty()) {
      return Fail(back, "text before the first record");
    } else {
      records.back().second.push_back(line);
    }
  }
  std::vector<std::string> order;
  std::optional<std::array<double, 2>> fit;
  for (const auto& [name, body] : records) {
    order.push_back(name);
    if (name == "$DATE_MEA:" || name == "$MEAS_TIM:" || name == "$SPEC_ID:" ||
        name == "$ENER_FIT:") {
      if (body.size() != 1) return Fail(back, name + " holds " + std::to_string(body.size()));
    }
    if (name == "$DATE_MEA:") back.start = body[0];
    if (name == "$MEAS_TIM:") {
      const std::vector<std::string> times = Split(body[0], ' ');
      if (times.size() != 2 || !WholeNumber(times[0], back.liveTime) ||
          !WholeNumber(times[1], back.realTime))
        return Fail(back, "$MEAS_TIM: " + body[0]);
    }
    if (name == "$DATA:") {
      if (body.size() != 1 + kChannels || body[0] != "0 255") return Fail(back, "$DATA:");
      for (std::size_t i = 1; i < body.size(); ++i) {
        std::uint32_t count = 0;
        if (!WholeNumber(body[i], count)) return Fail(back, "$DATA: " + body[i]);
        back.counts.push_back(count);
      }
    }
    if (name == "$ENER_FIT:") {
      const std::vector<std::string> terms = Split(body[0], ' ');
      std::array<double, 2> values{};
      if (terms.size() != 2 || !Number(terms[0], values[0]) || !Number(terms[1], values[1]))
        return Fail(back, "$ENER_FIT: " + body[0]);
      fit = values;
    }
    if (name == "$MCA_CAL:") {
      std::array<double, 3> terms{};
      if (body.size() != 2 || body[0] != "3" || !body[1].ends_with(" keV") ||
          !ThreeNumbers(body[1].substr(0, body[1].size() - 4), terms))
        return Fail(back, "$MCA_CAL:");
      back.terms = terms;
    }
  }
  const std::vector<std::string> plain = {
      "$SPEC_ID:", "$SPEC_REM:", "$DATE_MEA:", "$MEAS_TIM:", "$DATA:"};
  std::vector<std::string> calibrated = plain;
  calibrated.insert(calibrated.end(), {"$ENER_FIT:", "$MCA_CAL:"});
  if (order != plain && order != calibrated) return Fail(back, "the records' order");
  if (back.terms && (!fit || (*fit)[0] != (*back.terms)[0] || (*fit)[1] != (*back.terms)[1]))
    return Fail(back, "$ENER_FIT: is not the offset and gain of $MCA_CAL:");
  return back;
}

ReadBack ReadN42Export(const std::string& text) {
  ReadBack back;
  std::string messages;
  const Doc doc = ParseXml(text, messages);
  if (!doc) return Fail(back, "not well-formed: " + messages);
  std::vector<xmlNode*> all;
  const std::function<void(xmlNode*)> collect = [&](xmlNode* node) {
    for (xmlNode* child = node; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      all.push_back(child);
      collect(child->children);
    }
  };
  collect(xmlDocGetRootElement(doc.get()));
  const auto name = [](const xmlNode* node) {
    return std::string(reinterpret_cast<const char*>(node->name));
  };
  const auto content = [](const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string result = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
  };
  const auto attribute = [](const xmlNode* node, const char* attributeName) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attributeName));
    std::string result = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
  };
  const auto child = [&](const xmlNode* parent, const std::string& childName) -> xmlNode* {
    for (xmlNode* node = parent->children; node != nullptr; node = node->next) {
      if (node->type == XML_ELEMENT_NODE && name(node) == childName) return node;
    }
    return nullptr;
  };
  const auto seconds = [](const std::string& duration, std::uint32_t& value) {
    return duration.starts_with("PT") && duration.ends_with("S") &&
           WholeNumber(duration.substr(2, duration.size() - 3), value);
  };
  xmlNode* spectrum = nullptr;
  for (xmlNode* node : all) {
    if (name(node) == "Spectrum") spectrum = node;
  }
  if (spectrum == nullptr || spectrum->parent == nullptr) return Fail(back, "no Spectrum");
  xmlNode* measurement = spectrum->parent;
  xmlNode* start = child(measurement, "StartDateTime");
  xmlNode* real = child(measurement, "RealTimeDuration");
  xmlNode* live = child(spectrum, "LiveTimeDuration");
  xmlNode* data = child(spectrum, "ChannelData");
  if (start == nullptr || real == nullptr || live == nullptr || data == nullptr)
    return Fail(back, "the measurement lacks an element");
  back.start = content(start);
  if (!seconds(content(real), back.realTime) || !seconds(content(live), back.liveTime))
    return Fail(back, "the durations are not whole seconds");
  std::istringstream tokens(content(data));
  for (std::string token; tokens >> token;) {
    std::uint32_t count = 0;
    if (!WholeNumber(token, count)) return Fail(back, "ChannelData holds " + token);
    back.counts.push_back(count);
  }
  const std::string reference = attribute(spectrum, "energyCalibrationReference");
  for (xmlNode* node : all) {
    if (name(node) != "EnergyCalibration" || attribute(node, "id") != reference) continue;
    xmlNode* coefficients = child(node, "CoefficientValues");
    std::array<double, 3> terms{};
    if (coefficients == nullptr || !ThreeNumbers(content(coefficients), terms))
      return Fail(back, "the EnergyCalibration holds no three CoefficientValues");
    if (terms != std::array<double, 3>{}) back.terms = terms;
    return back;
  }
  return Fail(back, "energyCalibrationReference '" + reference + "' names no EnergyCalibration");
}

}  // namespace spectro::tool::test
