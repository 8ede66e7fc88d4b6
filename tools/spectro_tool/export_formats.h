// The spectrum in the formats that analysis programs read. Each states the
// channel convention, so that no bin is lost at either end: channel c, from 1
// to 256, holds the events of byte value c - 1. The exposure is the live time
// and the real time, and never part of the channel data. The spectrum files
// hold no time of day: the start is what the caller passes (the tool takes the
// file's modification time less the exposure), in UTC. A calibration
// (energy_calibration.h) goes in as each format holds one; without one no
// format is given an energy scale that it does not have. Pure functions.
//
// CSV (RFC 4180, lines ended by CR LF): four lines "name,value" ahead of the
// table, which spectrum programs read and pandas.read_csv skips with
// skiprows=4, then a header line and one line for each channel 1 to 256:
//   LiveTime,600
//   RealTime,600
//   StartTime,2026-01-02T09:50:00Z
//   Remark,channel c of 1 to 256 holds the events of byte value c-1[; ...]
//   channel,counts                  or, calibrated, channel,energy_keV,counts
//   1,5                                              1,0,5
//   ...
// energy_keV is the energy where the channel starts, E(c - 1). The Remark
// holds no comma, so that it stays one field.
//
// IAEA SPE (lines ended by CR LF): $SPEC_ID: with the source file's name,
// $SPEC_REM: with the convention and where the times come from, $DATE_MEA:
// the start as "mm/dd/yyyy hh:mm:ss", $MEAS_TIM: "live real" in seconds,
// $DATA: "0 255" then one count a line, channels 1 to 256 as indices 0 to 255;
// calibrated, then $ENER_FIT: "A B" and $MCA_CAL: "3" and "A B C keV", x
// counted as the indices of $DATA: count.
//
// ANSI N42.42-2012 XML, namespace http://physics.nist.gov/N42/2011/N42:
//   RadInstrumentData
//     RadInstrumentDataCreatorName (the software's one-word name)
//     RadInstrumentInformation id="instrument": manufacturer and model (not
//       known from the file), class code Other, the version of the Software
//     RadDetectorInformation id="detector": category and kind Other, the convention
//     EnergyCalibration id="energy-calibration": Remark, CoefficientValues "A B C";
//       uncalibrated, "0 0 0" (no energy scale) and the Remark "Energy
//       calibration not available."
//     RadMeasurement id="measurement"
//       Remark, MeasurementClassCode NotSpecified, StartDateTime, RealTimeDuration
//       Spectrum id="spectrum" radDetectorInformationReference="detector"
//                energyCalibrationReference="energy-calibration"
//         Remark (the convention), LiveTimeDuration, ChannelData (256 counts)
// The standard's non-blank strings allow punctuation in one word only, so the
// software's name and its version stand in elements of their own. Its
// RealTimeDuration must be above zero: a spectrum of exposure 0 has no N42
// file, rather than one with a real time it never had.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/spectrum_format.h"
#include "spectro_tool/energy_calibration.h"
#include "spectro_tool/file_format.h"

namespace spectro::tool {

inline constexpr std::string_view N42_NAMESPACE = "http://physics.nist.gov/N42/2011/N42";

struct ExportDetails {
  std::string sourceName;       // the input file's name, without its directory
  std::int64_t startTime = 0;   // the measurement's start, seconds since the epoch (UTC)
  std::string softwareName;     // the software that writes the file, one word: "spectro_tool"
  std::string softwareVersion;  // its version, one word: "0.1.0"
  std::optional<EnergyCalibration> calibration;  // none: the channels have no energy
  // N42 only: AnalysisResults elements, indented one level, written after the
  // RadMeasurement (analysis/peak_report.h); empty for none.
  std::string n42AnalysisResults;
};

std::string EncodeCsv(const SpectrumWords& words, const ExportDetails& details);
std::string EncodeSpe(const SpectrumWords& words, const ExportDetails& details);
// None for a spectrum of exposure 0 (see above).
std::optional<std::string> EncodeN42(const SpectrumWords& words, const ExportDetails& details);

// The bytes of a file in `format`: .SPC and .dat exactly as the program writes
// them, which hold no calibration. None, with the reason in `refusal`, for a
// spectrum that the format cannot hold.
std::optional<std::string> EncodeAs(FileFormat format, const SpectrumWords& words,
                                    const ExportDetails& details, std::string& refusal);

// What `refusal` says for a spectrum of exposure 0 in N42.
inline constexpr std::string_view N42_ZERO_EXPOSURE_REFUSAL =
    "exposure 0 s: an N42 file needs a real time above 0 s, so none is written; "
    ".spe and .csv files take an exposure of 0";

// xs:duration in whole seconds ("PT600S") and xs:dateTime in UTC
// ("2026-01-02T09:50:00Z"); the IAEA SPE date ("01/02/2026 09:50:00", UTC).
std::string XmlDuration(std::uint32_t seconds);
std::string XmlDateTime(std::int64_t secondsSinceEpoch);
std::string SpeDateTime(std::int64_t secondsSinceEpoch);

}  // namespace spectro::tool
