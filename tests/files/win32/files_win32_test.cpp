// The spectrum files on Windows: names with drive letters and backslashes,
// UTF-8 names as UTF-16 ones on the disk, the safe save through the Win32
// calls (and through each of them failing), device names, the recovery
// file's place.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "files/file_calls.h"
#include "files/file_names.h"
#include "files/spectrum_file_io.h"
#include "program/recovery_file.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "support/test_environment.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

// Each test in a scratch directory of its own, as the current directory.
class Win32FilesTest : public ::testing::Test {
 protected:
  Win32FilesTest() : before_(fs::current_path()) { fs::current_path(scratch_.path()); }
  ~Win32FilesTest() override {
    InstallFileCalls(SystemFileCalls());
    fs::current_path(before_);
  }
  ScratchDirectory scratch_{"win32-files"};

 private:
  fs::path before_;
};

struct NameCase {
  const char* typed;
  const wchar_t* path;
};

class Win32NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(Win32NameTest, DriveLettersNameDrivesAndOtherNamesStayBelow) {
  EXPECT_EQ(MapFileName(GetParam().typed).native(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Names, Win32NameTest,
                         ::testing::Values(NameCase{"A:\\DATA\\RUN1.SPC", L"A:\\DATA\\RUN1.SPC"},
                                           NameCase{"c:/data/run1.dat", L"c:\\data\\run1.dat"},
                                           NameCase{"A:RUN1.SPC", L"A:RUN1.SPC"},
                                           NameCase{"\\DATA\\RUN1.SPC", L"DATA\\RUN1.SPC"},
                                           NameCase{"A:\\..\\..\\X.SPC", L"A:\\X.SPC"},
                                           NameCase{"DATA\\..\\.\\X.SPC", L"DATA\\X.SPC"},
                                           NameCase{"RUN1.SPC", L"RUN1.SPC"}));

TEST_F(Win32FilesTest, SaveAndLoadAUtf8NameKeptAsUtf16OnTheDisk) {
  const SpectrumWords words = FilledSpectrum(0x1234);
  const std::string name =
      "M\xC3\xB6\xC3\x9F"
      "bauer.SPC";  // Mößbauer.SPC
  ASSERT_TRUE(WriteSpcFile(name, words));
  EXPECT_TRUE(fs::exists(fs::path(L"M\u00F6\u00DFbauer.SPC")));
  EXPECT_EQ(ReadBytes(fs::path(L"M\u00F6\u00DFbauer.SPC")), SpcFileBytes(words));
  LoadFile file;
  ASSERT_TRUE(FileExists(name, file));
  SpectrumWords read{};
  ASSERT_TRUE(ReadSpcFile(file, read));
  EXPECT_EQ(read, words);
}

TEST_F(Win32FilesTest, SaveReplacesTheOldFileAndLeavesNothingBeside) {
  fs::create_directory("DATA");
  WriteBytes(fs::path("DATA") / "RUN1.SPC", "old");
  const SpectrumWords words = FilledSpectrum(7);
  ASSERT_TRUE(WriteSpcFile("\\DATA\\RUN1.SPC", words));
  EXPECT_EQ(ReadBytes(fs::path("DATA") / "RUN1.SPC"), SpcFileBytes(words));
  EXPECT_EQ(DirectoryEntries("DATA"), std::vector<std::string>{"RUN1.SPC"});
  // A load finds it whatever the letter case.
  LoadFile file;
  EXPECT_TRUE(FileExists("data\\run1.spc", file));
}

TEST_F(Win32FilesTest, AReadOnlyFileIsNotReplaced) {
  WriteBytes("KEEP.SPC", "old");
  fs::permissions("KEEP.SPC",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(WriteSpcFile("KEEP.SPC", FilledSpectrum(1)));
  fs::permissions("KEEP.SPC", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadBytes("KEEP.SPC"), "old");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"KEEP.SPC"});
}

// A refused save says why on stderr, as the message line cannot.
TEST_F(Win32FilesTest, DeviceNamesAreNeitherWrittenNorRead) {
  for (const char* name : {"COM2.SPC", "nul.dat", "CON", "LPT1.SPC", "DATA\\AUX.SPC"}) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSpcFile(name, FilledSpectrum(1)));
    const std::string device = fs::path(name).filename().stem().string();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "cannot save " + std::string(name) + ": " + device +
                  " is the name of a device on Windows, in every folder\n");
    LoadFile file;
    EXPECT_FALSE(FileExists(name, file));
  }
  EXPECT_TRUE(DirectoryEntries().empty());
}

// "AB:C.SPC" would be the stream C.SPC of a file AB.
TEST_F(Win32FilesTest, AColonAfterTheDriveNamesNoFile) {
  for (const char* name : {"AB:C", "A:\\B:C", "DATA\\X:Y"}) {
    SCOPED_TRACE(name);
    const std::string typed = std::string(name) + ".SPC";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSpcFile(typed, FilledSpectrum(1)));
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "cannot save " + typed + ": a colon after the drive names a stream of another file\n");
    LoadFile file;
    EXPECT_FALSE(FileExists(typed, file));
  }
  fs::create_directory("DATA");
  WriteBytes("AB", "plain");
  EXPECT_FALSE(WriteSpcFile("AB:C.SPC", FilledSpectrum(1)));
  EXPECT_EQ(ReadBytes("AB"), "plain");
  EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"AB", "DATA"}));
}

TEST_F(Win32FilesTest, ADirectoryIsNoFile) {
  fs::create_directory("RUN1.SPC");
  LoadFile file;
  EXPECT_FALSE(FileExists("RUN1.SPC", file));
  EXPECT_FALSE(WriteSpcFile("RUN1.SPC", FilledSpectrum(1)));
}

// The Win32 calls with one of them failing: a save then fails and leaves the
// old file as it was, with no new file beside it.
enum class Failing { kOpen, kWrite, kSync, kClose, kRename };
Failing failing = Failing::kOpen;
int closes = 0;

int FailingOpen(const char* path, int flags, mode_t mode) {
  if (failing == Failing::kOpen && (flags & O_CREAT) != 0) {
    errno = ENOSPC;
    return -1;
  }
  return SystemFileCalls().open(path, flags, mode);
}
ssize_t FailingWrite(int fd, const void* buffer, std::size_t size) {
  if (failing == Failing::kWrite) {
    errno = ENOSPC;
    return -1;
  }
  return SystemFileCalls().write(fd, buffer, size);
}
int FailingSync(int fd) {
  if (failing == Failing::kSync) {
    errno = EIO;
    return -1;
  }
  return SystemFileCalls().sync(fd);
}
int FailingClose(int fd) {
  const int closed = SystemFileCalls().close(fd);
  // The close of the new file, after the check of the old one.
  if (failing == Failing::kClose && ++closes == 2) {
    errno = EIO;
    return -1;
  }
  return closed;
}
int FailingRename(const char* from, const char* to) {
  if (failing == Failing::kRename) {
    errno = EACCES;
    return -1;
  }
  return SystemFileCalls().rename(from, to);
}

const FileCalls kFailingCalls = {FailingOpen,   SystemFileCalls().read,       FailingWrite,
                                 FailingSync,   SystemFileCalls().changeMode, FailingClose,
                                 FailingRename, SystemFileCalls().remove};

class Win32FailingCallTest : public Win32FilesTest,
                             public ::testing::WithParamInterface<Failing> {};

TEST_P(Win32FailingCallTest, ASaveThatFailsKeepsTheOldFile) {
  WriteBytes("RUN1.SPC", "old");
  failing = GetParam();
  closes = 0;
  InstallFileCalls(kFailingCalls);
  EXPECT_FALSE(WriteSpcFile("RUN1.SPC", FilledSpectrum(9)));
  InstallFileCalls(SystemFileCalls());
  EXPECT_EQ(ReadBytes("RUN1.SPC"), "old");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"RUN1.SPC"});
}

INSTANTIATE_TEST_SUITE_P(Calls, Win32FailingCallTest,
                         ::testing::Values(Failing::kOpen, Failing::kWrite, Failing::kSync,
                                           Failing::kClose, Failing::kRename));

class Win32RecoveryPathTest : public ::testing::Test {
 protected:
  ~Win32RecoveryPathTest() override { SetEnvironmentVariable("LOCALAPPDATA", saved_); }

 private:
  std::string saved_ = std::getenv("LOCALAPPDATA") != nullptr ? std::getenv("LOCALAPPDATA") : "";
};

TEST_F(Win32RecoveryPathTest, UnderLocalAppData) {
  const ScopedVariable device("SPECTRO_DEVICE", "");  // the build's own, COM2
  ASSERT_TRUE(SetEnvironmentVariable("LOCALAPPDATA", "C:\\Users\\operator\\AppData\\Local"));
  EXPECT_EQ(RecoveryFilePath(),
            fs::path(L"C:\\Users\\operator\\AppData\\Local\\spectro\\last-COM2.SPC"));
  ASSERT_TRUE(SetEnvironmentVariable("LOCALAPPDATA", "relative\\place"));
  EXPECT_EQ(RecoveryFilePath(), std::nullopt);
  ASSERT_TRUE(SetEnvironmentVariable("LOCALAPPDATA", ""));
  EXPECT_EQ(RecoveryFilePath(), std::nullopt);
}

}  // namespace
}  // namespace spectro::test
