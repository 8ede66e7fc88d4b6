#include "core/acquisition_state.h"
#include "spectro_tool/export_formats.h"
#include "spectro_tool/text_escape.h"

namespace spectro::tool {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void Line(std::string& spe, std::string_view text) {
  spe += text;
  spe += kLineEnd;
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
                OneLine(details.creator) + ".");
  Line(spe, "$MEAS_TIM:");
  Line(spe, exposure + " " + exposure);
  Line(spe, "$DATA:");
  Line(spe, "0 " + std::to_string(LAST_CHANNEL - FIRST_CHANNEL));
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel)
    Line(spe, std::to_string(words[static_cast<std::size_t>(channel)]));
  return spe;
}

}  // namespace spectro::tool
