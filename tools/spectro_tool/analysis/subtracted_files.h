// A subtracted spectrum (spectrum_arithmetic.h) in the two formats that hold
// its values, and read back from its CSV file by `net`.
//
// CSV (lines ended by CR LF), seven lines "name,value" ahead of the table
// (pandas.read_csv skips them with skiprows=7):
//   LiveTime,600                 the gross spectrum's exposure, s
//   RealTime,600
//   StartTime,2026-01-02T09:50:00Z
//   BackgroundLiveTime,3600      the background spectrum's exposure, s
//   Scale,0.16666666666666666    r = LiveTime / BackgroundLiveTime
//   ScaleUncertainty,8.2e-05     u(r) from the exposures' whole seconds
//   Remark,...                   the convention and the formulas, no comma
//   channel,net_counts,uncertainty,gross_counts,background_counts
//   1,3.5,2.4,5,9
// net_counts = gross_counts - r background_counts; uncertainty =
// sqrt(gross_counts + r^2 background_counts), the counting part: u(r) is
// common to all channels and left out of it. Numbers in the shortest form
// that reads back exactly.
//
// N42 (ANSI N42.42-2012): the document that EncodeN42 gives for the gross
// spectrum, its RadMeasurement classed Foreground, and two more
// RadMeasurements: "background-measurement" (Background) with the background
// spectrum, and "net-measurement" with the Spectrum "net-spectrum" (the net
// counts) and the Spectrum "net-uncertainty" (the standard uncertainty of each
// of its channels), each with a Remark that says what it holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "spectro_tool/analysis/spectrum_arithmetic.h"
#include "spectro_tool/export_formats.h"

namespace spectro::tool {

std::string EncodeSubtractedCsv(const SubtractedSpectrum& spectrum, const ExportDetails& details,
                                std::string_view backgroundName);
// None when the gross exposure is 0 (N42 needs a real time above 0).
std::optional<std::string> EncodeSubtractedN42(const SubtractedSpectrum& spectrum,
                                               const ExportDetails& details,
                                               std::string_view backgroundName);

// The gross and background spectra of such a CSV file: their channels and
// exposures. False, with the reason, for any other text.
bool DecodeSubtractedCsv(std::string_view text, SpectrumWords& gross, SpectrumWords& background,
                         std::string& error);

}  // namespace spectro::tool
