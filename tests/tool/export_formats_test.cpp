// The formats the tool writes, on the fixture spectrum: CSV and SPE byte for
// byte, with and without a calibration, .SPC and .dat exactly as the program
// writes them and back, and the times as the formats write them.
#include "spectro_tool/export_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "files/dat_reader.h"
#include "support/case_name.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

ExportDetails Details() {
  ExportDetails details;
  details.sourceName = "RUN1.SPC";
  details.startTime = 0;
  details.softwareName = "spectro_tool";
  details.softwareVersion = "9.8.7";
  return details;
}

ExportDetails Calibrated() {
  ExportDetails details = Details();
  EnergyCalibration calibration;
  calibration.terms = {-1.5, 3, 0.25};
  calibration.origin = "given as --calibration -1.5,3,0.25";
  details.calibration = calibration;
  return details;
}

std::string Encoded(FileFormat format, const SpectrumWords& words, const ExportDetails& details) {
  std::string refusal;
  const std::optional<std::string> bytes = EncodeAs(format, words, details, refusal);
  EXPECT_TRUE(bytes.has_value()) << refusal;
  return bytes.value_or("");
}

// "first,count" lines for channels 1 to 256 of the fixture, `separator`
// between channel and count: only channels 1, 3, 128 and 256 are not empty.
std::string FixtureLines(const std::string& separator, bool withChannel) {
  std::string lines;
  for (int channel = 1; channel <= 256; ++channel) {
    std::string count = "0";
    if (channel == 1) count = "5";
    if (channel == 3) count = "65535";
    if (channel == 128) count = "1234";
    if (channel == 256) count = "7";
    lines += (withChannel ? std::to_string(channel) + separator : "") + count + "\r\n";
  }
  return lines;
}

TEST(CsvExport, TimesAndConventionAheadOfTheChannelsOneTo256) {
  EXPECT_EQ(EncodeCsv(FixtureSpectrum(), Details()),
            "LiveTime,600\r\n"
            "RealTime,600\r\n"
            "StartTime,1970-01-01T00:00:00Z\r\n"
            "Remark,channel c of 1 to 256 holds the events of byte value c-1\r\n"
            "channel,counts\r\n" +
                FixtureLines(",", true));
}

TEST(CsvExport, CalibratedHasTheEnergyWhereEachChannelStarts) {
  const std::string csv = EncodeCsv(FixtureSpectrum(), Calibrated());
  EXPECT_TRUE(
      csv.starts_with("LiveTime,600\r\nRealTime,600\r\nStartTime,1970-01-01T00:00:00Z\r\n"
                      "Remark,channel c of 1 to 256 holds the events of byte value c-1; "
                      "energy_keV is the energy where the channel starts: "
                      "E = -1.5 + 3 x + 0.25 x^2 keV with x = c-1\r\n"
                      "channel,energy_keV,counts\r\n"
                      "1,-1.5,5\r\n2,1.75,0\r\n3,5.5,65535\r\n"))
      << csv;
  // Channel 256 starts at x = 255: -1.5 + 765 + 16256.25.
  EXPECT_TRUE(csv.ends_with("\r\n256,17019.75,7\r\n")) << csv;
}

TEST(SpeExport, HeadsThenTheChannelsAsIndicesZeroTo255WithoutTheExposure) {
  const std::string spe = EncodeSpe(FixtureSpectrum(), Details());
  EXPECT_EQ(spe,
            "$SPEC_ID:\r\n"
            "RUN1.SPC\r\n"
            "$SPEC_REM:\r\n"
            "Channel c of 1 to 256 holds the events of byte value c - 1; the data list "
            "channels 1 to 256 as 0 to 255.\r\n"
            "Exposure 600 s as live and real time; written by spectro_tool 9.8.7.\r\n"
            "The date of the measurement is its start in UTC: the modification time of the "
            "source file less the exposure.\r\n"
            "No energy calibration: the channels have no energies.\r\n"
            "$DATE_MEA:\r\n"
            "01/01/1970 00:00:00\r\n"
            "$MEAS_TIM:\r\n"
            "600 600\r\n"
            "$DATA:\r\n"
            "0 255\r\n" +
                FixtureLines("", false));
}

TEST(SpeExport, CalibratedAddsTheFitAndTheMcaCalibrationAfterTheData) {
  const std::string plain = EncodeSpe(FixtureSpectrum(), Details());
  const std::string spe = EncodeSpe(FixtureSpectrum(), Calibrated());
  EXPECT_TRUE(spe.ends_with("$DATA:\r\n0 255\r\n" + FixtureLines("", false) +
                            "$ENER_FIT:\r\n-1.5 3\r\n$MCA_CAL:\r\n3\r\n-1.5 3 0.25 keV\r\n"))
      << spe;
  EXPECT_NE(spe.find("\r\nEnergy calibration given as --calibration -1.5,3,0.25: "
                     "E = -1.5 + 3 x + 0.25 x^2 keV with x = 0 at the start of index 0.\r\n"
                     "$DATE_MEA:\r\n"),
            std::string::npos)
      << spe;
  EXPECT_EQ(plain.find("$ENER_FIT:"), std::string::npos);
  EXPECT_EQ(plain.find("$MCA_CAL:"), std::string::npos);
}

TEST(SpeExport, SourceNameStaysOnItsLine) {
  ExportDetails details = Details();
  details.sourceName = "two\nlines\r.SPC";
  const std::string spe = EncodeSpe(FixtureSpectrum(), details);
  EXPECT_TRUE(spe.starts_with("$SPEC_ID:\r\ntwo?lines?.SPC\r\n$SPEC_REM:\r\n")) << spe;
}

TEST(ProgramFormats, SpcAndDatAreTheProgramsBytesWithOrWithoutACalibration) {
  const SpectrumWords words = FixtureSpectrum();
  for (const ExportDetails& details : {Details(), Calibrated()}) {
    EXPECT_EQ(Encoded(FileFormat::Spc, words, details), SpcFileBytes(words));
    EXPECT_EQ(Encoded(FileFormat::Dat, words, details), DatFileText(words));
  }
}

struct RoundTripCase {
  std::string name;
  SpectrumWords words;
};

class ProgramFormatRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

SpectrumWords FromSpc(const std::string& bytes) {
  SpcBytes spc{};
  std::copy(bytes.begin(), bytes.end(), spc.begin());
  return DecodeSpc(spc);
}

TEST_P(ProgramFormatRoundTrip, SpcToDatToSpcKeepsEveryWord) {
  const SpectrumWords& words = GetParam().words;
  const std::string spc = Encoded(FileFormat::Spc, words, Details());
  ASSERT_EQ(spc.size(), 514u);
  const std::string dat = Encoded(FileFormat::Dat, FromSpc(spc), Details());
  EXPECT_EQ(FromSpc(Encoded(FileFormat::Spc, ReadDat(dat), Details())), words);
  EXPECT_EQ(ReadDat(dat), words);
}

SpectrumWords Counting() {
  SpectrumWords words{};
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(i * 257);
  return words;
}

INSTANTIATE_TEST_SUITE_P(Spectra, ProgramFormatRoundTrip,
                         ::testing::Values(RoundTripCase{"Fixture", FixtureSpectrum()},
                                           RoundTripCase{"Empty", FilledSpectrum(0)},
                                           RoundTripCase{"AllFull", FilledSpectrum(65535)},
                                           RoundTripCase{"EveryByteValue", Counting()}),
                         CaseName());

struct DurationCase {
  std::string name;
  std::uint32_t seconds;
  std::string text;
};

class XmlDurations : public ::testing::TestWithParam<DurationCase> {};

TEST_P(XmlDurations, AreWholeSeconds) {
  EXPECT_EQ(XmlDuration(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Seconds, XmlDurations,
                         ::testing::Values(DurationCase{"Zero", 0, "PT0S"},
                                           DurationCase{"TenMinutes", 600, "PT600S"},
                                           DurationCase{"Longest", 65535, "PT65535S"}),
                         CaseName());

struct DateTimeCase {
  std::string name;
  std::int64_t seconds;
  std::string text;     // xs:dateTime
  std::string speText;  // IAEA SPE, month first
};

class XmlDateTimes : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(XmlDateTimes, AreUtcInBothForms) {
  EXPECT_EQ(XmlDateTime(GetParam().seconds), GetParam().text);
  EXPECT_EQ(SpeDateTime(GetParam().seconds), GetParam().speText);
}

INSTANTIATE_TEST_SUITE_P(
    Times, XmlDateTimes,
    ::testing::Values(
        DateTimeCase{"Epoch", 0, "1970-01-01T00:00:00Z", "01/01/1970 00:00:00"},
        DateTimeCase{"BeforeTheEpoch", -600, "1969-12-31T23:50:00Z", "12/31/1969 23:50:00"},
        DateTimeCase{"LeapDay", 951782400 + 86399, "2000-02-29T23:59:59Z", "02/29/2000 23:59:59"},
        DateTimeCase{"Late", 4102444800, "2100-01-01T00:00:00Z", "01/01/2100 00:00:00"}),
    CaseName());

}  // namespace
}  // namespace spectro::tool::test
