// What `info` prints: plain text for people, or JSON for scripts. Pure functions.
//
// Text, one block a file, blocks separated by a blank line:
//   RUN1.SPC
//     format:        .SPC
//     exposure:      600 s
//     total counts:  12345
//     counts/s:      20.575
//     peak channel:  57 (412 counts)
//     ROI 120:140:   3456 counts
// JSON, an array with one object a file, in the order given:
//   [{"file": "RUN1.SPC", "format": "spc", "exposure_s": 600, "total_counts": 12345,
//     "counts_per_second": 20.575, "peak_channel": 57, "peak_counts": 412,
//     "roi": {"first": 120, "last": 140, "sum": 3456}}]
// A file that could not be read is {"file": ..., "error": "..."} in the JSON
// and left out of the text (its error goes to stderr). In JSON, the bytes of a
// file name that are not UTF-8 become U+FFFD; in the text, control characters
// become "?".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "spectro_tool/file_format.h"
#include "spectro_tool/spectrum_figures.h"

namespace spectro::tool {

struct InfoEntry {
  std::string file;
  FileFormat format = FileFormat::Spc;
  std::optional<SpectrumFigures> figures;  // none when the file could not be read
  std::string error;
};

std::string InfoText(const std::vector<InfoEntry>& entries);
std::string InfoJson(const std::vector<InfoEntry>& entries);

}  // namespace spectro::tool
