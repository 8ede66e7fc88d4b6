// F4 to F7 driven through the key loop of the started program on the headless
// console, in a working directory of the test's own.
#include "program/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "files/file_faults.h"
#include "files/file_stream.h"
#include "files/files_fixture.h"
#include "files/spectrum_format.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/text_format.h"
#ifndef _WIN32
#include "support/fifo_swap.h"
#endif
#include "support/program_harness.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

SpectrumWords Filled(std::uint16_t exposure, std::uint16_t count) {
  SpectrumWords words{};
  words.fill(count);
  words[EXPOSURE_WORD] = exposure;
  return words;
}

// Every word different, high and low bytes all over their range.
SpectrumWords Mixed(std::uint16_t exposure) {
  SpectrumWords words{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    words[i] = static_cast<std::uint16_t>(i * 40503u + 17u);
  words[EXPOSURE_WORD] = exposure;
  return words;
}

ShortString ExposureReadout(std::uint16_t exposure) {
  return LabelledNumber("Expos=", exposure, 6);
}

// ---- round trips ----

struct SpectrumCase {
  const char* name;
  SpectrumWords words;
};

class RoundTripTest : public FilesTest,
                      public ::testing::WithParamInterface<std::tuple<FileFormat, SpectrumCase>> {};

TEST_P(RoundTripTest, SavedSpectrumLoadsBackWordForWord) {
  const auto& [format, spectrumCase] = GetParam();
  WriteSharedSpectrum(spectrumCase.words);
  Operate(format.saveKey, "RUN1");
  EXPECT_EQ(messageLine.caption, Message("File RUN1", format.extension, " is saved"));
  ClearSpectrum();
  Operate(format.loadKey, "RUN1");
  EXPECT_EQ(messageLine.caption, Message("File RUN1", format.extension, " is loaded"));
  EXPECT_EQ(ReadSharedSpectrum(), spectrumCase.words);
  EXPECT_EQ(exposField.caption, ExposureReadout(spectrumCase.words[EXPOSURE_WORD]))
      << "the load redraws the readouts";
  EXPECT_EQ(CountBeeps(), 0);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{std::string("RUN1") + format.extension});
}

INSTANTIATE_TEST_SUITE_P(
    Spectra, RoundTripTest,
    ::testing::Combine(::testing::Values(kSpcFormat, kDatFormat),
                       ::testing::Values(SpectrumCase{"Zeros", Filled(0, 0)},
                                         SpectrumCase{"AllFull", Filled(65535, 65535)},
                                         SpectrumCase{"MixedExposure0", Mixed(0)},
                                         SpectrumCase{"MixedExposure65535", Mixed(65535)})),
    PairName());

// ---- the bytes of the files ----

struct FixtureCase {
  const char* name;
  FileFormat format;
  std::string bytes;
};

class FixtureTest : public FilesTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(FixtureTest, SaveWritesExactlyTheFixture) {
  WriteSharedSpectrum(SmallSpectrum());
  Operate(GetParam().format.saveKey, "SMALL");
  EXPECT_EQ(ReadBytes(std::string("SMALL") + GetParam().format.extension), GetParam().bytes);
}

TEST_P(FixtureTest, LoadTakesTheFixture) {
  WriteBytes(std::string("SMALL") + GetParam().format.extension, GetParam().bytes);
  WriteSharedSpectrum(Mixed(7));
  Operate(GetParam().format.loadKey, "SMALL");
  EXPECT_EQ(ReadSharedSpectrum(), SmallSpectrum());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FixtureTest,
    ::testing::Values(FixtureCase{"Spc", kSpcFormat, SpcFileBytes(SmallSpectrum())},
                      FixtureCase{"Dat", kDatFormat, DatFileText(SmallSpectrum())}),
    CaseName());

// ---- the size of a ".SPC" file ----

struct SizeCase {
  const char* name;
  std::size_t size;
  bool loads;
};

class SpcSizeTest : public FilesTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SpcSizeTest, OnlyAWholeFileLoads) {
  std::string bytes(GetParam().size, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7 + 3);
  WriteBytes("SIZED.SPC", bytes);
  const SpectrumWords before = Mixed(42);
  WriteSharedSpectrum(before);
  Operate(SCAN_F4, "SIZED");
  if (GetParam().loads) {
    SpcBytes first{};
    std::copy_n(bytes.begin(), SPC_FILE_BYTES, first.begin());
    EXPECT_EQ(ReadSharedSpectrum(), DecodeSpc(first));
    EXPECT_EQ(messageLine.caption, ShortString("File SIZED.SPC is loaded"));
    EXPECT_EQ(CountBeeps(), 0);
  } else {
    EXPECT_EQ(ReadSharedSpectrum(), before) << "nothing of a short file is taken";
    EXPECT_TRUE(ErrorShown("File read error"));
    EXPECT_EQ(CountBeeps(), 1);
  }
  EXPECT_FALSE(loadSpcButton.pressed);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpcSizeTest,
                         ::testing::Values(SizeCase{"Empty", 0, false},
                                           SizeCase{"OneByteShort", 513, false},
                                           SizeCase{"Exact", 514, true},
                                           SizeCase{"Longer", 600, true}),
                         CaseName());

// ---- loads that find nothing ----

struct NotFoundCase {
  const char* name;
  std::vector<std::string> directories;  // made in the working directory
  std::vector<std::string> files;
};

class NotFoundTest : public FilesTest,
                     public ::testing::WithParamInterface<std::tuple<FileFormat, NotFoundCase>> {};

TEST_P(NotFoundTest, ShowsNotFoundKeepsTheSpectrumAndRedraws) {
  const auto& [format, c] = GetParam();
  for (const auto& d : c.directories)
    fs::create_directory(d + format.extension);
  for (const auto& f : c.files)
    WriteBytes(f + format.extension, SpcFileBytes(SmallSpectrum()));
  const SpectrumWords before = Mixed(99);
  WriteSharedSpectrum(before);  // not drawn yet
  Operate(format.loadKey, "RUN1");
  EXPECT_EQ(ReadSharedSpectrum(), before);
  EXPECT_EQ(CountBeeps(), 1) << "ShowError";
  EXPECT_TRUE(ErrorShown(Message("File RUN1", format.extension, " not found")));
  EXPECT_EQ(exposField.caption, ExposureReadout(99)) << "redrawn all the same";
  EXPECT_FALSE(format.loadButton->pressed);
}

// Two names differing in case only are one name on Windows.
const std::vector<NotFoundCase> kNotFoundCases = {
    NotFoundCase{"NoFile", {}, {"RUN2"}},
    NotFoundCase{"DirectoryOfThatName", {"RUN1"}, {}},
#ifndef _WIN32
    NotFoundCase{"TwoNamesDifferingInCase", {}, {"run1", "Run1"}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, NotFoundTest,
                         ::testing::Combine(::testing::Values(kSpcFormat, kDatFormat),
                                            ::testing::ValuesIn(kNotFoundCases)),
                         PairName());

TEST_F(FilesTest, NotFoundNamesTheFileAsTyped) {
  Operate(SCAN_F6, "a:Run9");
  EXPECT_TRUE(ErrorShown("File a:Run9.dat not found"));
  EXPECT_FALSE(ErrorShown("File a:Run9.SPC not found")) << "the comparison sees the text";
}

// ---- the frame ----

struct OperationCase {
  const char* name;
  std::uint8_t key;
  Panel* button;
};

class FrameTest : public FilesTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(FrameTest, ButtonIsPressedWhileTheNameIsAskedAndReleasedAfter) {
  WriteBytes("R.SPC", SpcFileBytes(SmallSpectrum()));
  WriteBytes("R.dat", DatFileText(SmallSpectrum()));
  Operate(GetParam().key, "R");
  EXPECT_FALSE(GetParam().button->pressed);
  EXPECT_EQ(messageLine.input, ShortString("R"));
  EXPECT_EQ(CountBeeps(), 0);
  // Once more, the script ending at the prompt: the button is down meanwhile.
  OperateUntilPrompt(GetParam().key, "R");
  EXPECT_TRUE(GetParam().button->pressed);
  EXPECT_EQ(messageLine.input, ShortString("R       ")) << "the editor is at work";
}

INSTANTIATE_TEST_SUITE_P(Operations, FrameTest,
                         ::testing::Values(OperationCase{"LoadSpc", SCAN_F4, &loadSpcButton},
                                           OperationCase{"SaveSpc", SCAN_F5, &saveSpcButton},
                                           OperationCase{"LoadDat", SCAN_F6, &loadDatButton},
                                           OperationCase{"SaveDat", SCAN_F7, &saveDatButton}),
                         CaseName());

TEST_F(FilesTest, SaveDoesNotRedrawThePlot) {
  WriteSharedSpectrum(Mixed(5));  // a redraw would show it
  Operate(SCAN_F5, "X");
  EXPECT_EQ(exposField.caption, ExposureReadout(0));
  EXPECT_TRUE(fs::exists("X.SPC"));
}

TEST_F(FilesTest, LoadDuringAMeasurementLeavesItRunning) {
  WriteBytes("R.SPC", SpcFileBytes(SmallSpectrum()));
  headless::SetIdleLimitMs(1500);
  Operate(SCAN_F3, "0");  // a measurement without a target
  ASSERT_TRUE(acquiring.load());
  Operate(SCAN_F4, "R");
  EXPECT_TRUE(acquiring.load());
  EXPECT_TRUE(measButton.pressed);
  EXPECT_EQ(spectrum[2].load(), 0x1234);
  EXPECT_GE(spectrum[EXPOSURE_WORD].load(), 300) << "the exposure goes on from the file's";
}

// ---- ".dat" files from elsewhere ----

TEST_F(FilesTest, DatWithLfLineEndsLoadsAllItsValues) {
  std::string text;
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    text += std::to_string(Mixed(3)[i]) + "\n";
  WriteBytes("UNIX.dat", text);
  Operate(SCAN_F6, "UNIX");
  EXPECT_EQ(ReadSharedSpectrum(), Mixed(3));
  EXPECT_EQ(messageLine.caption, ShortString("File UNIX.dat is loaded"));
}

TEST_F(FilesTest, DatWithAValueThatIsNoNumberLoadsZerosFromThere) {
  WriteBytes("BAD.dat", "12\r\n34\r\nabc\r\n56\r\n");
  WriteSharedSpectrum(Mixed(1));
  Operate(SCAN_F6, "BAD");
  SpectrumWords expected{};
  expected[0] = 12;
  expected[1] = 34;
  EXPECT_EQ(ReadSharedSpectrum(), expected);
  EXPECT_EQ(messageLine.caption, ShortString("File BAD.dat is loaded"));
}

// ---- read-only files and read errors ----

class ReadOnlyTest : public FilesTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(ReadOnlyTest, ReadOnlyFileLoadsAndIsOpenedForReadingOnly) {
  const std::string name = std::string("RO") + GetParam().format.extension;
  WriteBytes(name, GetParam().bytes);
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Operate(GetParam().format.loadKey, "RO");
  EXPECT_EQ(ReadSharedSpectrum(), SmallSpectrum());
  EXPECT_EQ(messageLine.caption, Message("File RO", GetParam().format.extension, " is loaded"));
  EXPECT_EQ(FileCallCount(FileCall::OpenRead), 1) << "the existence test's open, kept for the read";
  EXPECT_EQ(FileCallCount(FileCall::OpenWrite), 0);
  EXPECT_EQ(FileCallCount(FileCall::Create), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReadOnlyTest,
    ::testing::Values(FixtureCase{"Spc", kSpcFormat, SpcFileBytes(SmallSpectrum())},
                      FixtureCase{"Dat", kDatFormat, DatFileText(SmallSpectrum())}),
    CaseName());

struct ReadFaultCase {
  const char* name;
  FileCall call;
  int nth;
  bool notFound;  // the existence test fails; else the load does
};

class ReadFaultTest : public FilesTest,
                      public ::testing::WithParamInterface<std::tuple<FixtureCase, ReadFaultCase>> {
};

TEST_P(ReadFaultTest, FailedLoadKeepsTheSpectrumWhole) {
  const auto& [fixture, fault] = GetParam();
  WriteBytes(std::string("R") + fixture.format.extension, fixture.bytes);
  const SpectrumWords before = Mixed(8);
  WriteSharedSpectrum(before);
  FailFileCall(fault.call, EIO, fault.nth);
  Operate(fixture.format.loadKey, "R");
  EXPECT_EQ(ReadSharedSpectrum(), before);
  EXPECT_EQ(CountBeeps(), 1);
  EXPECT_TRUE(ErrorShown(fault.notFound ? Message("File R", fixture.format.extension, " not found")
                                        : ShortString("File read error")));
  EXPECT_FALSE(fixture.format.loadButton->pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadFaultTest,
    ::testing::Combine(
        ::testing::Values(FixtureCase{"Spc", kSpcFormat, SpcFileBytes(SmallSpectrum())},
                          FixtureCase{"Dat", kDatFormat, DatFileText(SmallSpectrum())}),
        ::testing::Values(ReadFaultCase{"ExistenceTestOpen", FileCall::OpenRead, 1, true},
                          ReadFaultCase{"Read", FileCall::Read, 1, false})),
    PairName());

class LoadFormatTest : public FilesTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(LoadFormatTest, FailedCloseAfterTheReadIsNotReported) {
  WriteBytes(std::string("R") + GetParam().format.extension, GetParam().bytes);
  FailFileCall(FileCall::Close, EIO);
  Operate(GetParam().format.loadKey, "R");
  EXPECT_EQ(ReadSharedSpectrum(), SmallSpectrum());
  EXPECT_EQ(messageLine.caption, Message("File R", GetParam().format.extension, " is loaded"));
  EXPECT_EQ(FileCallCount(FileCall::Close), 1) << "the one open, closed once";
  EXPECT_EQ(CountBeeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoadFormatTest,
    ::testing::Values(FixtureCase{"Spc", kSpcFormat, SpcFileBytes(SmallSpectrum())},
                      FixtureCase{"Dat", kDatFormat, DatFileText(SmallSpectrum())}),
    CaseName());

// ---- names that are no regular file by the time they are opened ----
// FIFOs and symbolic links are Linux's; Windows has no FIFOs, and its links
// need privileges a test does not have.
#ifndef _WIN32

// The file the test wrote becomes a FIFO between the look-up and the open. A
// load that waited for a writer is freed by the guard, which writes it a
// spectrum of its own.
TEST_P(LoadFormatTest, FileThatTurnsIntoAFifoAtTheOpenIsNotFoundAndNotWaitedOn) {
  const std::string name = std::string("R") + GetParam().format.extension;
  WriteBytes(name, GetParam().bytes);
  const SpectrumWords before = Mixed(8);
  WriteSharedSpectrum(before);
  PutFifoAtOpen();
  {
    FifoHangGuard guard(name, GetParam().bytes);
    Operate(GetParam().format.loadKey, "R");
    EXPECT_FALSE(guard.fired()) << "the load waited on the FIFO";
  }
  struct stat info {};
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  ASSERT_TRUE(S_ISFIFO(info.st_mode)) << "the name was swapped at the open";
  EXPECT_EQ(FileCallCount(FileCall::OpenRead), 1);
  EXPECT_EQ(FileCallCount(FileCall::Read), 0) << "nothing is read from the FIFO";
  EXPECT_EQ(FileCallCount(FileCall::Close), 1) << "what was opened is closed again";
  EXPECT_EQ(ReadSharedSpectrum(), before);
  EXPECT_TRUE(ErrorShown(Message("File R", GetParam().format.extension, " not found")));
  EXPECT_EQ(CountBeeps(), 1);
  EXPECT_FALSE(GetParam().format.loadButton->pressed);
}

TEST_F(FilesTest, SymbolicLinkToAFileLoads) {
  fs::create_directory("store");
  WriteBytes("store/TARGET.SPC", SpcFileBytes(SmallSpectrum()));
  fs::create_symlink("store/TARGET.SPC", "LINK.SPC");
  Operate(SCAN_F4, "LINK");
  EXPECT_EQ(messageLine.caption, ShortString("File LINK.SPC is loaded"));
  EXPECT_EQ(ReadSharedSpectrum(), SmallSpectrum());
}

#endif  // _WIN32

// ---- the size of a ".dat" file ----

// Where a file's 257 numbers lie among its NUL characters, which are skipped.
enum class Numbers { None, First, EndingAtTheBound, PastTheBound };

struct DatSizeCase {
  const char* name;
  std::uint64_t size;
  Numbers numbers;
  bool loads;
};

class DatSizeTest : public FilesTest, public ::testing::WithParamInterface<DatSizeCase> {};

TEST_P(DatSizeTest, LoadsWhatEndsWithinTheBoundAndReadsNoFurther) {
  const SpectrumWords inFile = Mixed(4);
  const std::string numbers = DatFileText(inFile);
  WriteBytes("BIG.dat", "");
  fs::resize_file("BIG.dat", GetParam().size);
  std::uint64_t offset = 0;
  switch (GetParam().numbers) {
    case Numbers::None:
    case Numbers::First:
      break;
    case Numbers::EndingAtTheBound:  // the last digit the bound's last byte, its CR LF beyond
      offset = DAT_MOST_FILE_BYTES - (numbers.size() - 2);
      break;
    case Numbers::PastTheBound:  // the last digit one byte beyond
      offset = DAT_MOST_FILE_BYTES + 1 - (numbers.size() - 2);
      break;
  }
  if (GetParam().numbers != Numbers::None) {
    std::fstream file("BIG.dat", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(numbers.data(), static_cast<std::streamsize>(numbers.size()));
    ASSERT_TRUE(file.good());
  }
  const SpectrumWords before = Mixed(9);
  WriteSharedSpectrum(before);
  Operate(SCAN_F6, "BIG");
  if (GetParam().loads) {
    EXPECT_EQ(messageLine.caption, ShortString("File BIG.dat is loaded"));
    EXPECT_EQ(ReadSharedSpectrum(), GetParam().numbers == Numbers::None ? SpectrumWords{} : inFile);
  } else {
    EXPECT_TRUE(ErrorShown("File read error"));
    EXPECT_EQ(ReadSharedSpectrum(), before);
  }
  // Whatever the size, no more than the bound and one byte is read.
  EXPECT_LE(FileCallCount(FileCall::Read),
            static_cast<int>(DAT_MOST_FILE_BYTES / STREAM_BUFFER_BYTES + 1));
}

constexpr std::uint64_t kTwentyGigabytes = std::uint64_t{20} << 30;

INSTANTIATE_TEST_SUITE_P(
    Sizes, DatSizeTest,
    ::testing::Values(
        DatSizeCase{"NothingUpToTheBound", DAT_MOST_FILE_BYTES, Numbers::None, true},
        DatSizeCase{"NothingOneByteOver", DAT_MOST_FILE_BYTES + 1, Numbers::None, false},
        DatSizeCase{"NothingInTwentyGigabytes", kTwentyGigabytes, Numbers::None, false},
        DatSizeCase{"NumbersFirstInTwoMegabytes", 2 * DAT_MOST_FILE_BYTES, Numbers::First, true},
        DatSizeCase{"NumbersFirstInTwentyGigabytes", kTwentyGigabytes, Numbers::First, true},
        DatSizeCase{"NumbersEndingAtTheBound", 2 * DAT_MOST_FILE_BYTES, Numbers::EndingAtTheBound,
                    true},
        DatSizeCase{"NumbersPastTheBound", 2 * DAT_MOST_FILE_BYTES, Numbers::PastTheBound, false}),
    CaseName());

}  // namespace
}  // namespace spectro::test
