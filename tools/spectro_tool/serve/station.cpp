#include "spectro_tool/serve/station.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "files/file_system.h"
#include "spectro_tool/serve/station_json.h"

namespace spectro::tool::serve {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
constexpr unsigned kHexDigitBits = 4;
constexpr unsigned kHexDigits = 16;

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

}  // namespace

bool IsStationName(std::string_view name) {
  return !name.empty() && name.size() <= STATION_NAME_MOST_CHARS && name.front() != '.' &&
         std::all_of(name.begin(), name.end(), IsNameChar);
}

StationView ViewStation(const Station& station,
                        const std::optional<EnergyCalibration>& calibration) {
  StationView view;
  InputSpectrum input;
  std::string error;
  if (ReadInput(station.path, FileFormat::Live, input, error)) {
    view.input = std::move(input);
  } else {
    // The reason without the folder, which is nobody's business elsewhere.
    const std::string prefix = station.path + ": ";
    const std::string name = PathText(PathFromText(station.path).filename());
    view.problem = error.starts_with(prefix) ? name + ": " + error.substr(prefix.size()) : error;
  }
  view.json = StationJson(station, view, calibration);
  view.tag = ContentTag(view.json);
  return view;
}

std::string ContentTag(std::string_view text) {
  std::uint64_t hash = kFnvOffset;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string tag(kHexDigits, '0');
  for (std::size_t i = kHexDigits; i > 0; --i) {
    tag[i - 1] = kDigits[hash & (kHexDigits - 1)];
    hash >>= kHexDigitBits;
  }
  return tag;
}

}  // namespace spectro::tool::serve
