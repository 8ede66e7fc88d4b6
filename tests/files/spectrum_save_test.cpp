// Saves that fail leave the previous file whole; saves that succeed replace it,
// keep its permissions and write through symbolic links.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "files/file_faults.h"
#include "files/files_fixture.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOldContent = "the previous file";

SpectrumWords Counts() {
  SpectrumWords words{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    words[i] = static_cast<std::uint16_t>(1000 + i);
  return words;
}

// The file a save of Counts() writes.
std::string Written(const FileFormat& format) {
  if (format.extension != std::string_view(".SPC")) return std::string(EncodeDat(Counts()).view());
  const SpcBytes bytes = EncodeSpc(Counts());
  return std::string(bytes.begin(), bytes.end());
}

fs::perms ModeOf(const fs::path& path) { return fs::status(path).permissions(); }

bool RunningAsRoot() { return geteuid() == 0; }

class SaveTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    WriteSharedSpectrum(Counts());
  }
  void ExpectWriteError(const FileFormat& format) {
    EXPECT_EQ(CountBeeps(), 1);
    EXPECT_TRUE(ErrorShown("File write error"));
    EXPECT_FALSE(format.saveButton->pressed);
  }
};

// ---- faults of the file system ----

struct FaultCase {
  const char* name;
  FileCall call;
  int error;
  int nth;
};

class SaveFaultTest : public SaveTest,
                      public ::testing::WithParamInterface<std::tuple<FileFormat, FaultCase>> {};

TEST_P(SaveFaultTest, FailedSaveShowsWriteErrorAndLeavesTheOldFileWhole) {
  const auto& [format, fault] = GetParam();
  const std::string name = std::string("RUN1") + format.extension;
  WriteBytes(name, kOldContent);
  FailFileCall(fault.call, fault.error, fault.nth);
  Operate(format.saveKey, "RUN1");
  ExpectWriteError(format);
  EXPECT_EQ(ReadBytes(name), kOldContent);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{name}) << "the new file is removed";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFaultTest,
    ::testing::Combine(
        ::testing::Values(kSpcFormat, kDatFormat),
        ::testing::Values(FaultCase{"TargetMayNotBeWritten", FileCall::OpenWrite, EACCES, 1},
                          FaultCase{"CreateRefused", FileCall::Create, EACCES, 1},
                          FaultCase{"CreateDiskFull", FileCall::Create, ENOSPC, 1},
                          FaultCase{"PermissionsNotKept", FileCall::ChangeMode, EPERM, 1},
                          FaultCase{"WriteDiskFull", FileCall::Write, ENOSPC, 1},
                          FaultCase{"FlushFailed", FileCall::Sync, EIO, 1},
                          FaultCase{"CloseFailed", FileCall::Close, EDQUOT, 2},
                          FaultCase{"RenameFailed", FileCall::Rename, EIO, 1})),
    PairName());

TEST_F(SaveTest, FailedSaveOfANewNameLeavesNoFile) {
  FailFileCall(FileCall::Write, ENOSPC);
  Operate(SCAN_F7, "NEW");
  ExpectWriteError(kDatFormat);
  EXPECT_TRUE(DirectoryEntries().empty());
}

// The new file is in place, but its directory may not have reached the disk:
// that is still a save, and stderr tells why once.
struct DirectoryFaultCase {
  const char* name;
  FileCall call;
  int error;
  int nth;  // with an old file of the name: its check closes first
};

class DirectoryFaultTest
    : public SaveTest,
      public ::testing::WithParamInterface<std::tuple<FileFormat, DirectoryFaultCase>> {};

TEST_P(DirectoryFaultTest, FileInPlaceIsSavedAndTheReasonGoesToStderr) {
  const auto& [format, fault] = GetParam();
  const std::string name = std::string("RUN1") + format.extension;
  WriteBytes(name, kOldContent);
  FailFileCall(fault.call, fault.error, fault.nth);
  ::testing::internal::CaptureStderr();
  Operate(format.saveKey, "RUN1");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(messageLine.caption, Message("File RUN1", format.extension, " is saved"));
  EXPECT_EQ(CountBeeps(), 0);
  EXPECT_EQ(ReadBytes(name), Written(format));
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{name});
  EXPECT_EQ(err, name + " is saved, but its directory could not be flushed to the disk: " +
                     std::strerror(fault.error) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DirectoryFaultTest,
    ::testing::Combine(
        ::testing::Values(kSpcFormat, kDatFormat),
        ::testing::Values(DirectoryFaultCase{"FlushFailed", FileCall::Sync, EIO, 2},
                          DirectoryFaultCase{"NotOpened", FileCall::OpenDirectory, EACCES, 1},
                          DirectoryFaultCase{"CloseFailed", FileCall::Close, EIO, 3})),
    PairName());

TEST_F(SaveTest, SaveFlushesTheFileAndItsDirectory) {
  Operate(SCAN_F5, "RUN1");
  EXPECT_EQ(messageLine.caption, ShortString("File RUN1.SPC is saved"));
  EXPECT_EQ(FileCallCount(FileCall::Create), 1);
  EXPECT_EQ(FileCallCount(FileCall::Sync), 2);
  EXPECT_EQ(FileCallCount(FileCall::OpenDirectory), 1);
  EXPECT_EQ(FileCallCount(FileCall::Rename), 1);
}

// ---- the file system itself refuses ----

TEST_F(SaveTest, DirectoryThatIsAFileIsAWriteError) {
  WriteBytes("NOTDIR", kOldContent);
  Operate(SCAN_F5, "NOTDIR\\X");
  ExpectWriteError(kSpcFormat);
  EXPECT_EQ(ReadBytes("NOTDIR"), kOldContent);
}

TEST_F(SaveTest, MissingDirectoryIsAWriteError) {
  Operate(SCAN_F7, "NODIR\\X");
  ExpectWriteError(kDatFormat);
  EXPECT_TRUE(DirectoryEntries().empty());
}

TEST_F(SaveTest, DirectoryOfTheTargetsNameIsAWriteError) {
  fs::create_directory("RUN1.SPC");
  Operate(SCAN_F5, "RUN1");
  ExpectWriteError(kSpcFormat);
  EXPECT_TRUE(fs::is_directory("RUN1.SPC"));
}

TEST_F(SaveTest, ReadOnlyDirectoryIsAWriteError) {
  if (RunningAsRoot()) {
    GTEST_SKIP() << "root writes into read-only directories; the fault cases cover it";
  }
  fs::create_directory("RO");
  WriteBytes("RO/RUN1.SPC", kOldContent);
  fs::permissions("RO", fs::perms::owner_read | fs::perms::owner_exec);
  Operate(SCAN_F5, "RO\\RUN1");
  fs::permissions("RO", fs::perms::owner_all);
  ExpectWriteError(kSpcFormat);
  EXPECT_EQ(ReadBytes("RO/RUN1.SPC"), kOldContent);
  EXPECT_EQ(DirectoryEntries("RO"), std::vector<std::string>{"RUN1.SPC"});
}

TEST_F(SaveTest, ReadOnlyTargetIsAWriteError) {
  if (RunningAsRoot()) {
    GTEST_SKIP() << "root may write read-only files; TargetMayNotBeWritten covers it";
  }
  WriteBytes("RUN1.dat", kOldContent);
  fs::permissions("RUN1.dat", fs::perms::owner_read);
  Operate(SCAN_F7, "RUN1");
  ExpectWriteError(kDatFormat);
  EXPECT_EQ(ReadBytes("RUN1.dat"), kOldContent);
  EXPECT_EQ(ModeOf("RUN1.dat"), fs::perms::owner_read);
}

// ---- what a save keeps ----

class SaveKeepsTest : public SaveTest, public ::testing::WithParamInterface<FileFormat> {};

TEST_P(SaveKeepsTest, ReplacedFileKeepsItsPermissions) {
  const std::string name = std::string("RUN1") + GetParam().extension;
  WriteBytes(name, kOldContent);
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                    fs::perms::others_write;
  fs::permissions(name, mode);
  const mode_t previousMask = umask(022);  // would take the write bit for others
  Operate(GetParam().saveKey, "RUN1");
  umask(previousMask);
  EXPECT_EQ(ReadBytes(name), Written(GetParam()));
  EXPECT_EQ(ModeOf(name), mode);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{name});
}

TEST_P(SaveKeepsTest, NewFileTakesTheUmask) {
  const mode_t previousMask = umask(027);
  Operate(GetParam().saveKey, "RUN1");
  umask(previousMask);
  EXPECT_EQ(ModeOf(std::string("RUN1") + GetParam().extension),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_P(SaveKeepsTest, SymbolicLinkIsWrittenThrough) {
  fs::create_directory("store");
  const std::string target = std::string("store/TARGET") + GetParam().extension;
  const std::string link = std::string("LINK") + GetParam().extension;
  WriteBytes(target, kOldContent);
  fs::create_symlink(std::string("TARGET") + GetParam().extension, std::string("store/L2"));
  fs::create_symlink("store/L2", link);  // a chain of two links
  Operate(GetParam().saveKey, "LINK");
  EXPECT_EQ(messageLine.caption, ShortString("File LINK") + GetParam().extension + " is saved");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink("store/L2"));
  EXPECT_EQ(ReadBytes(target), Written(GetParam()));
  EXPECT_EQ(DirectoryEntries("store"),
            (std::vector<std::string>{"L2", std::string("TARGET") + GetParam().extension}));
}

TEST_P(SaveKeepsTest, LinkToNoFileYetCreatesItsTarget) {
  const std::string link = std::string("LINK") + GetParam().extension;
  fs::create_symlink("made", link);
  Operate(GetParam().saveKey, "LINK");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes("made"), Written(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveKeepsTest, ::testing::Values(kSpcFormat, kDatFormat),
                         CaseName());

}  // namespace
}  // namespace spectro::test
