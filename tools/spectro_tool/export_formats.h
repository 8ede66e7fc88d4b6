// The spectrum in the formats that analysis programs read. Each states the
// channel convention, so that no bin is lost at either end: channel c, from 1
// to 256, holds the events of byte value c - 1. The exposure is the live time
// and the real time, and never part of the channel data. Pure functions.
//
// CSV (RFC 4180, lines ended by CR LF): one header line, then "channel,counts"
// for channels 1 to 256:
//   channel (c holds byte value c-1),counts (exposure 600 s)
//   1,0
//   ...
//   256,7
//
// IAEA SPE (lines ended by CR LF): $SPEC_ID: with the source file's name,
// $SPEC_REM: with the convention, $MEAS_TIM: "live real" in seconds, and
// $DATA: "0 255" then one count a line, channels 1 to 256 as indices 0 to 255.
//
// ANSI N42.42-2012 XML, namespace http://physics.nist.gov/N42/2011/N42:
//   RadInstrumentData
//     RadInstrumentDataCreatorName
//     RadInstrumentInformation id="instrument": manufacturer and model (not
//       known from the file), class code Other, the creating software's version
//     RadDetectorInformation id="detector": category and kind Other, the convention
//     RadMeasurement id="measurement"
//       Remark, MeasurementClassCode NotSpecified, StartDateTime, RealTimeDuration
//       Spectrum id="spectrum" radDetectorInformationReference="detector"
//         Remark (the convention), LiveTimeDuration, ChannelData (256 counts)
// No energy calibration is known, so none is written or referenced. The files
// hold no time of day: StartDateTime is what the caller passes, which the tool
// takes from the file's modification time less the exposure, and a Remark says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "measure/spectrum_format.h"
#include "spectro_tool/file_format.h"

namespace spectro::tool {

inline constexpr std::string_view N42_NAMESPACE = "http://physics.nist.gov/N42/2011/N42";

struct ExportDetails {
  std::string sourceName;      // the input file's name, without its directory
  std::int64_t startTime = 0;  // the measurement's start, seconds since the epoch (UTC)
  std::string creator;         // the software that writes the file, with its version
};

std::string EncodeCsv(const SpectrumWords& words);
std::string EncodeSpe(const SpectrumWords& words, const ExportDetails& details);
std::string EncodeN42(const SpectrumWords& words, const ExportDetails& details);

// The bytes of a file in `format`: .SPC and .dat exactly as the program writes them.
std::string EncodeAs(FileFormat format, const SpectrumWords& words, const ExportDetails& details);

// xs:duration in whole seconds ("PT600S") and xs:dateTime in UTC
// ("2026-01-02T09:50:00Z").
std::string XmlDuration(std::uint32_t seconds);
std::string XmlDateTime(std::int64_t secondsSinceEpoch);

}  // namespace spectro::tool
