// /metrics: the stations in the Prometheus text exposition format (0.0.4),
// one family after the other, each with its HELP and TYPE and a sample for
// every station, labelled station="NAME". The names follow Prometheus' rules:
// the prefix spectro_, base units (seconds), _total for the count that
// accumulates through a run, _timestamp_seconds for times since 1970.
//   spectro_snapshot_readable                  1 when the snapshot could be read, else 0
//   spectro_station_info{port, device}         1, for the port and the serial device
//   spectro_acquiring                          1 while a measurement or read-out runs
//   spectro_readout                            1 in a memory read-out
//   spectro_program_ended                      1 once the program has ended
//   spectro_exposure_seconds                   the exposure
//   spectro_exposure_target_seconds            the target, 0 for none
//   spectro_counts_total (counter)             the counts of channels 1 to 256; back to 0 when a
//   run starts spectro_counts_per_second                  counts over exposure (absent for an
//   exposure of 0) spectro_line_error                         1 when the run has had a receive
//   error spectro_count_overflow                     1 when a channel of the run has overflowed
//   spectro_run_start_timestamp_seconds        the start of the last run (absent before the first)
//   spectro_last_line_error_timestamp_seconds  the last receive error (absent when none)
//   spectro_snapshot_timestamp_seconds         when the program took the snapshot
// A station whose snapshot cannot be read has spectro_snapshot_readable 0 and
// nothing else. Pure function.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "spectro_tool/serve/station.h"

namespace spectro::tool::serve {

inline constexpr std::string_view METRICS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

std::string MetricsText(const std::vector<Station>& stations,
                        const std::vector<StationView>& views);

// A label value between its quotes: '\', '"' and line ends escaped, valid UTF-8.
std::string LabelValue(std::string_view text);

}  // namespace spectro::tool::serve
