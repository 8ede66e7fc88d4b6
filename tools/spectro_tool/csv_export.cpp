#include "spectro_tool/decimal_text.h"
#include "spectro_tool/export_formats.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void Line(std::string& csv, std::string_view text) {
  csv += text;
  csv += kLineEnd;
}

std::string Remark(const std::optional<EnergyCalibration>& calibration) {
  std::string remark = "Remark,channel c of 1 to 256 holds the events of byte value c-1";
  if (calibration) {
    remark += "; energy_keV is the energy where the channel starts: " + FormulaText(*calibration) +
              " with x = c-1";
  }
  return remark;
}

}  // namespace

std::string EncodeCsv(const SpectrumWords& words, const ExportDetails& details) {
  const std::string exposure = std::to_string(words[EXPOSURE_WORD]);
  std::string csv;
  Line(csv, "LiveTime," + exposure);
  Line(csv, "RealTime," + exposure);
  Line(csv, "StartTime," + XmlDateTime(details.startTime));
  Line(csv, Remark(details.calibration));
  Line(csv, details.calibration ? "channel,energy_keV,counts" : "channel,counts");
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    std::string row = std::to_string(channel) + ",";
    if (details.calibration)
      row += ShortestDecimal(EnergyAt(*details.calibration, channel - FIRST_CHANNEL)) + ",";
    row += std::to_string(words[static_cast<std::size_t>(channel)]);
    Line(csv, row);
  }
  return csv;
}

}  // namespace spectro::tool
