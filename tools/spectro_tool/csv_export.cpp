#include "core/acquisition_state.h"
#include "spectro_tool/export_formats.h"

namespace spectro::tool {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string EncodeCsv(const SpectrumWords& words) {
  std::string csv = "channel (c holds byte value c-1),counts (exposure " +
                    std::to_string(words[EXPOSURE_WORD]) + " s)";
  csv += kLineEnd;
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    csv += std::to_string(channel) + "," + std::to_string(words[static_cast<std::size_t>(channel)]);
    csv += kLineEnd;
  }
  return csv;
}

}  // namespace spectro::tool
