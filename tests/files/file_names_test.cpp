// Typed names as Linux paths: the mapping itself, then saves and loads under
// such names through the key loop.
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "files/files_fixture.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/case_name.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

struct MapCase {
  const char* name;
  const char* typed;
  const char* path;
};

class MapFileNameTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapFileNameTest, GivesThePathBelowTheCurrentDirectory) {
  EXPECT_EQ(MapFileName(GetParam().typed).string(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Names, MapFileNameTest,
                         ::testing::Values(MapCase{"Plain", "RUN1.SPC", "RUN1.SPC"},
                                           MapCase{"CaseKept", "rUn1.dat", "rUn1.dat"},
                                           MapCase{"Directories", "A\\B\\RUN1.SPC", "A/B/RUN1.SPC"},
                                           MapCase{"Drive", "A:RUN1.SPC", "RUN1.SPC"},
                                           MapCase{"DriveLowerCase", "z:RUN1.SPC", "RUN1.SPC"},
                                           MapCase{"DriveAndRoot", "C:\\D\\RUN1.SPC", "D/RUN1.SPC"},
                                           MapCase{"Root", "\\RUN1.SPC", "RUN1.SPC"},
                                           MapCase{"DoubledBackslash", "A\\\\B.SPC", "A/B.SPC"},
                                           MapCase{"DigitIsNoDrive", "1:X.SPC", "1:X.SPC"},
                                           MapCase{"ColonLaterIsAName", "AB:X.SPC", "AB:X.SPC"},
                                           MapCase{"SecondDriveIsAName", "A:B:X.SPC", "B:X.SPC"},
                                           MapCase{"NoWayUp", "..\\..\\X.SPC", "X.SPC"},
                                           MapCase{"SlashSeparatesToo", "/etc/../X.SPC",
                                                   "etc/X.SPC"}),
                         CaseName());

// ---- names typed at the prompt ----

struct NameCase {
  const char* name;
  const char* typed;
  std::vector<std::string> directories;
  const char* path;  // where the save puts it
};

class NameTest : public FilesTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, SaveAndLoadUseTheMappedPath) {
  for (const auto& d : GetParam().directories)
    fs::create_directories(d);
  WriteSharedSpectrum(SmallSpectrum());
  Operate(SCAN_F5, GetParam().typed);
  EXPECT_EQ(messageLine.caption, Message("File ", GetParam().typed, ".SPC is saved"));
  EXPECT_EQ(ReadBytes(GetParam().path), SpcFileBytes(SmallSpectrum()));
  ClearSpectrum();
  Operate(SCAN_F4, GetParam().typed);
  EXPECT_EQ(messageLine.caption, Message("File ", GetParam().typed, ".SPC is loaded"));
  EXPECT_EQ(ReadSharedSpectrum(), SmallSpectrum());
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(NameCase{"Plain", "RUN1", {}, "RUN1.SPC"},
                      NameCase{"Directory", "D\\RUN1", {"D"}, "D/RUN1.SPC"},
                      NameCase{"TwoDirectories", "D\\E\\R1", {"D/E"}, "D/E/R1.SPC"},
                      NameCase{"Drive", "A:RUN1", {}, "RUN1.SPC"},
                      NameCase{"DriveAndRoot", "c:\\D\\R1", {"D"}, "D/R1.SPC"},
                      NameCase{"LeadingBackslash", "\\D\\R1", {"D"}, "D/R1.SPC"},
                      NameCase{"ColonElsewhere", "AB:C", {}, "AB:C.SPC"}),
    CaseName());

struct CaseMatchCase {
  const char* name;
  const char* typed;
  const char* onDisk;
};

class CaseMatchTest : public FilesTest,
                      public ::testing::WithParamInterface<std::tuple<FileFormat, CaseMatchCase>> {
};

TEST_P(CaseMatchTest, LoadTakesTheOneNameDifferingInCase) {
  const auto& [format, c] = GetParam();
  const fs::path onDisk = std::string(c.onDisk) + format.extension;
  if (onDisk.has_parent_path()) fs::create_directories(onDisk.parent_path());
  WriteSharedSpectrum(SmallSpectrum());
  Operate(format.saveKey, "SOURCE");
  fs::rename(std::string("SOURCE") + format.extension, onDisk);
  ClearSpectrum();
  Operate(format.loadKey, c.typed);
  EXPECT_EQ(messageLine.caption, Message("File ", c.typed, "") + format.extension + " is loaded");
  EXPECT_EQ(ReadSharedSpectrum(), SmallSpectrum());
}

INSTANTIATE_TEST_SUITE_P(
    Names, CaseMatchTest,
    ::testing::Combine(::testing::Values(kSpcFormat, kDatFormat),
                       ::testing::Values(CaseMatchCase{"LowerOnDisk", "RUN1", "run1"},
                                         CaseMatchCase{"MixedTyped", "rUn1", "RuN1"},
                                         CaseMatchCase{"Directory", "DATA\\R1", "data/R1"})),
    PairName());

TEST_F(FilesTest, ExtensionMatchesRegardlessOfCase) {
  WriteBytes("RUN1.spc", SpcFileBytes(SmallSpectrum()));
  Operate(SCAN_F4, "RUN1");
  EXPECT_EQ(ReadSharedSpectrum(), SmallSpectrum());
}

TEST_F(FilesTest, ExactNameIsPreferredToOneDifferingInCase) {
  WriteBytes("run1.SPC", std::string(SPC_FILE_BYTES, '\x01'));
  WriteBytes("RUN1.SPC", SpcFileBytes(SmallSpectrum()));
  Operate(SCAN_F4, "RUN1");
  EXPECT_EQ(ReadSharedSpectrum(), SmallSpectrum());
}

}  // namespace
}  // namespace spectro::test
