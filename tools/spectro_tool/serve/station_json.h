// The JSON of /api/stations and /api/stations/NAME, and of each event. One
// line, no blanks, every number exact. A station whose snapshot can be read:
//   {"station": "COM2", "available": true, "file": "spectro-COM2.live",
//    "port": "COM2", "device": "/dev/ttyS1",
//    "state": "measurement",        idle | measurement | readout |
//                                   readout-unmonitored | ended
//    "acquiring": true, "readout": false, "program_ended": false,
//    "line_error": false, "count_overflow": false,
//    "exposure_s": 120, "target_s": 600,          (null: no target)
//    "run_start": "2026-01-02T09:50:00Z",         (null: no run yet)
//    "taken": "2026-01-02T09:52:00Z", "taken_ms": 1767347520123,
//    "program_start": "2026-01-02T09:40:00Z",
//    "last_line_error": null,                     (or its time)
//    "sequence": 121, "total_counts": 5990,
//    "counts_per_second": 49.916666666666664,     (null for an exposure of 0)
//    "calibration": {"terms": [A, B, C], "formula": "E = ...",    (null: none)
//                    "ticks": [{"kev": "100", "x": 15.9}, ...]},  (plot's keV labels,
//                                                   at channel positions x, 0 to 256)
//    "counts": [channel 1, ..., channel 256]}
// and one that cannot: {"station": "COM2", "available": false, "problem": "..."}.
// Pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "spectro_tool/energy_calibration.h"
#include "spectro_tool/serve/station.h"

namespace spectro::tool::serve {

std::string StationJson(const Station& station, const StationView& view,
                        const std::optional<EnergyCalibration>& calibration);

// {"stations": [{"name": "COM2", "available": true, "state": "measurement"}, ...]}
std::string StationsJson(const std::vector<Station>& stations,
                         const std::vector<StationView>& views);

// The state's word, as above.
std::string_view StateName(const LiveSnapshot& snapshot);

}  // namespace spectro::tool::serve
