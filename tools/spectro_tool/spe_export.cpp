#include "spectro_tool/export_formats.h"
#include "spectro_tool/text_escape.h"
#include "state/acquisition_state.h"

namespace spectro::tool {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kCalibrationTerms = 3;

void Line(std::string& spe, std::string_view text) {
  spe += text;
  spe += kLineEnd;
}

std::string CalibrationRemark(const std::optional<EnergyCalibration>& calibration) {
  if (!calibration) return "No energy calibration: the channels have no energies.";
  return "Energy calibration " + OneLine(calibration->origin) + ": " + FormulaText(*calibration) +
         " with x = 0 at the start of index 0.";
}

}  // namespace

std::string EncodeSpe(const SpectrumWords& words, const ExportDetails& details) {
  const std::string exposure = std::to_string(words[EXPOSURE_WORD]);
  std::string spe;
  Line(spe, "$SPEC_ID:");
  Line(spe, OneLine(details.sourceName));
  Line(spe, "$SPEC_REM:");
  Line(spe,
       "Channel c of 1 to 256 holds the events of byte value c - 1; "
       "the data list channels 1 to 256 as 0 to 255.");
  Line(spe, "Exposure " + exposure + " s as live and real time; written by " +
                OneLine(details.softwareName) + " " + OneLine(details.softwareVersion) + ".");
  Line(spe,
       "The date of the measurement is its start in UTC: the modification time of the "
       "source file less the exposure.");
  Line(spe, CalibrationRemark(details.calibration));
  Line(spe, "$DATE_MEA:");
  Line(spe, SpeDateTime(details.startTime));
  Line(spe, "$MEAS_TIM:");
  Line(spe, exposure + " " + exposure);
  Line(spe, "$DATA:");
  Line(spe, "0 " + std::to_string(LAST_CHANNEL - FIRST_CHANNEL));
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel)
    Line(spe, std::to_string(words[static_cast<std::size_t>(channel)]));
  if (details.calibration) {
    // $ENER_FIT: holds offset and gain only; readers that know $MCA_CAL: take its three terms.
    Line(spe, "$ENER_FIT:");
    const std::string terms = TermsText(*details.calibration, " ");
    Line(spe, terms.substr(0, terms.rfind(' ')));
    Line(spe, "$MCA_CAL:");
    Line(spe, std::to_string(kCalibrationTerms));
    Line(spe, terms + " keV");
  }
  return spe;
}

}  // namespace spectro::tool
