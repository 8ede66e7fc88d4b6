// The stations a server shows, each a name and the live snapshot file
// (files/live_snapshot.h) it reads again and again, and what it last read
// of each, ready to be sent. Main thread only (the server's one thread).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectro_tool/energy_calibration.h"
#include "spectro_tool/input_file.h"

namespace spectro::tool::serve {

inline constexpr std::size_t STATION_NAME_MOST_CHARS = 32;

struct Station {
  std::string name;  // IsStationName
  std::string path;  // the snapshot file, UTF-8
};

// 1 to 32 letters, digits, '_', '-' and '.', not starting with '.': a name
// that stands as it is in a URL path and a Prometheus label.
bool IsStationName(std::string_view name);

struct StationView {
  std::optional<InputSpectrum> input;  // none while the snapshot cannot be read
  std::string problem;                 // why not: "spectro-COM2.live: No such file or directory"
  std::string json;                    // StationJson (station_json.h)
  std::string tag;                     // ContentTag(json): the ETag and the event's id
};

// Reads the station's snapshot as `convert` reads it.
StationView ViewStation(const Station& station,
                        const std::optional<EnergyCalibration>& calibration);

// 16 hexadecimal digits that change with the text (64-bit FNV-1a).
std::string ContentTag(std::string_view text);

}  // namespace spectro::tool::serve
