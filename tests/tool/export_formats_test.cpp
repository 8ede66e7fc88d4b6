// The formats the tool writes, on the fixture spectrum: CSV and SPE byte for
// byte, .SPC and .dat exactly as the program writes them and back.
#include "spectro_tool/export_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "measure/dat_reader.h"
#include "support/case_name.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

ExportDetails Details() {
  ExportDetails details;
  details.sourceName = "RUN1.SPC";
  details.startTime = 0;
  details.creator = "spectro_tool 9.8.7";
  return details;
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

TEST(CsvExport, HeaderStatesConventionAndExposureThenChannelsOneTo256) {
  const std::string csv = EncodeCsv(FixtureSpectrum());
  EXPECT_EQ(csv, "channel (c holds byte value c-1),counts (exposure 600 s)\r\n" +
                     FixtureLines(",", true));
  EXPECT_TRUE(
      csv.starts_with("channel (c holds byte value c-1),counts (exposure 600 s)\r\n"
                      "1,5\r\n2,0\r\n3,65535\r\n"));
  EXPECT_TRUE(csv.ends_with("\r\n255,0\r\n256,7\r\n"));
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
            "$MEAS_TIM:\r\n"
            "600 600\r\n"
            "$DATA:\r\n"
            "0 255\r\n" +
                FixtureLines("", false));
}

TEST(SpeExport, SourceNameStaysOnItsLine) {
  ExportDetails details = Details();
  details.sourceName = "two\nlines\r.SPC";
  const std::string spe = EncodeSpe(FixtureSpectrum(), details);
  EXPECT_TRUE(spe.starts_with("$SPEC_ID:\r\ntwo?lines?.SPC\r\n$SPEC_REM:\r\n")) << spe;
}

TEST(ProgramFormats, SpcAndDatAreTheProgramsBytes) {
  const SpectrumWords words = FixtureSpectrum();
  EXPECT_EQ(EncodeAs(FileFormat::Spc, words, Details()), SpcFileBytes(words));
  EXPECT_EQ(EncodeAs(FileFormat::Dat, words, Details()), DatFileText(words));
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
  const std::string spc = EncodeAs(FileFormat::Spc, words, Details());
  ASSERT_EQ(spc.size(), 514u);
  const std::string dat = EncodeAs(FileFormat::Dat, FromSpc(spc), Details());
  EXPECT_EQ(FromSpc(EncodeAs(FileFormat::Spc, ReadDat(dat), Details())), words);
  EXPECT_EQ(ReadDat(dat), words);
}

SpectrumWords Filled(std::uint16_t value) {
  SpectrumWords words{};
  words.fill(value);
  return words;
}

SpectrumWords Counting() {
  SpectrumWords words{};
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(i * 257);
  return words;
}

INSTANTIATE_TEST_SUITE_P(Spectra, ProgramFormatRoundTrip,
                         ::testing::Values(RoundTripCase{"Fixture", FixtureSpectrum()},
                                           RoundTripCase{"Empty", Filled(0)},
                                           RoundTripCase{"AllFull", Filled(65535)},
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
  std::string text;
};

class XmlDateTimes : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(XmlDateTimes, AreUtc) { EXPECT_EQ(XmlDateTime(GetParam().seconds), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Times, XmlDateTimes,
    ::testing::Values(DateTimeCase{"Epoch", 0, "1970-01-01T00:00:00Z"},
                      DateTimeCase{"BeforeTheEpoch", -600, "1969-12-31T23:50:00Z"},
                      DateTimeCase{"LeapDay", 951782400 + 86399, "2000-02-29T23:59:59Z"},
                      DateTimeCase{"Late", 4102444800, "2100-01-01T00:00:00Z"}),
    CaseName());

}  // namespace
}  // namespace spectro::tool::test
