// What `peaks` prints and writes: a text report for people, JSON and CSV for
// scripts, and the N42 AnalysisResults element. Positions are given as the
// tool numbers channels, 1 to 256, a channel's number standing for its middle
// (x + 0.5); energies in keV with a calibration. Every figure comes with its
// 1-sigma uncertainty from the fit; a refused peak gives its reason instead.
// Numbers for scripts have six significant digits; the text rounds each
// value to its uncertainty's second significant digit. Pure functions.
//
// Text:
//   RUN1.SPC: 3 peaks (threshold 3.3 sigma, expected FWHM 7 channels, tail auto)
//     peak  channel          keV              FWHM ch       net area      background   signif.
//     1     112.48 +- 0.03   661.6 +- 0.2     7.05 +- 0.07  10010 +- 130  1040 +- 20   76.4
//     ...
//     fit of channels 90 to 126: peaks 1 and 2, tail from 1.02 +- 0.05 sigma,
//       deviance 31.2 for 29 degrees of freedom (1.08)
// JSON: {"file": ..., "settings": {...}, "saturated_channels": [...],
//        "peaks": [{"peak": 1, "channel": ..., "channel_sigma": ..., "energy_keV": ...,
//                   ..., "refusal": null}], "fits": [...]}
// CSV (CR LF): a header line, then one line a peak.
#pragma once

#include <optional>
#include <string>

#include "spectro_tool/analysis/peak_analysis.h"
#include "spectro_tool/energy_calibration.h"

namespace spectro::tool::analysis {

struct PeakReport {
  std::string file;
  const PeakAnalysis* analysis = nullptr;
  AnalysisSettings settings;
  std::optional<EnergyCalibration> calibration;
};

std::string PeaksText(const PeakReport& report);
std::string PeaksJson(const PeakReport& report);
std::string PeaksCsv(const PeakReport& report);

// <AnalysisResults> for the N42 file (export_formats.h), two spaces deep,
// referring to the RadMeasurement "measurement". Needs the calibration: the
// standard gives a peak's energy in keV, above 0; a peak without such an
// energy, or refused, is told of in the Remark instead.
std::string PeaksN42Results(const PeakReport& report, const std::string& softwareVersion);

}  // namespace spectro::tool::analysis
