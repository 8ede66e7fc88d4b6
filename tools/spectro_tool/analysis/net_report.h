// What `net` prints for each file: plain text for people, JSON or CSV for
// scripts. Pure functions.
//
// Text, a block a file, blocks separated by a blank line:
//   RUN1.SPC
//     ROI:                  120:140 (21 channels)
//     exposure:             600 s +/- 0.29 s
//     gross counts:         6043
//     background:           2210 +/- 66 counts (side regions 5 and 5 channels, linear)
//     net counts:           3833 +/- 91
//     net rate:             6.39 +/- 0.15 counts/s
//       decision threshold: 0.203 counts/s
//       detection limit:    0.412 counts/s
//     concentration:        42600 +/- 1000 Bq/m3 (sensitivity 1.5 10^-4 m3/Bq/s)
//       decision threshold: 1360 Bq/m3
//       detection limit:    2750 Bq/m3
//     limits:               ISO 11929, k(1-alpha) = 1.645, k(1-beta) = 1.645
//     result:               above the decision threshold: a net signal is recognised
// An uncertainty is given to two significant digits and its value to the same
// place; a limit to three significant digits. JSON (an array of one object a
// file) and CSV (a header line and one line a file, LF line ends) give every
// number in the shortest form that reads back exactly. A file that could not
// be read is {"file", "error"} in JSON, a line with its error in CSV, and left
// out of the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spectro_tool/analysis/net_rate.h"
#include "spectro_tool/analysis/side_regions.h"
#include "spectro_tool/roi.h"

namespace spectro::tool {

struct BackgroundSpectrumPart {
  std::string file;
  std::uint16_t exposure = 0;
  std::uint32_t grossCounts = 0;               // its ROI
  std::optional<ContinuumEstimate> continuum;  // with side regions
};

struct NetResult {
  Roi roi;
  NetModel model;
  std::optional<SideRegions> sides;
  std::optional<ContinuumEstimate> continuum;      // the sample's, with side regions
  std::optional<BackgroundSpectrumPart> spectrum;  // a background spectrum
  LimitOptions limits;
  Measurand rate;                     // counts/s
  std::optional<double> sensitivity;  // 10^-4 m3/Bq/s
  double sensitivityUncertainty = 0;
  std::optional<Measurand> concentration;  // Bq/m3
};

struct NetEntry {
  std::string file;
  std::optional<NetResult> result;  // none when the file could not be read
  std::string error;
};

std::string NetText(const std::vector<NetEntry>& entries);
std::string NetJson(const std::vector<NetEntry>& entries);
std::string NetCsv(const std::vector<NetEntry>& entries);

}  // namespace spectro::tool
