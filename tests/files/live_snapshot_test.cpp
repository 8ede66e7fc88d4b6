// The live snapshot: its bytes against the documented layout, written out
// here offset by offset; what a reader refuses; the whole-file write with
// any of its calls failing; and its place on the platform.
#include "files/live_snapshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_calls.h"
#include "files/file_faults.h"
#include "files/file_system.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "support/test_environment.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

LiveSnapshot Sample() {
  LiveSnapshot snapshot;
  snapshot.port = 2;
  snapshot.acquiring = true;
  snapshot.countOverflow = true;
  snapshot.exposureTarget = -2;  // as a typed 65534 leaves it
  snapshot.sequence = 0x0102030405060708ULL;
  snapshot.programStartMs = 1767346800123;  // 2026-01-02T09:40:00.123Z
  snapshot.takenMs = 1767347400456;
  snapshot.runStartSeconds = -1;  // a clock before 1970: two's complement
  snapshot.lastLineErrorSeconds = 1767347000;
  SetSnapshotDevice(snapshot, "/dev/ttyS1");
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    snapshot.words[i] = static_cast<std::uint16_t>(i * 257);
  snapshot.words[0] = 600;
  return snapshot;
}

void Put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Sample() in the layout, byte by byte.
std::string SampleBytes() {
  std::string bytes(698, '\0');
  bytes.replace(0, 8, "SPECLIVE");
  Put(bytes, 8, 1, 2);
  bytes[10] = 2;
  bytes[11] = 0x01 | 0x08;  // acquiring, countOverflow
  Put(bytes, 12, 0xFFFE, 2);
  Put(bytes, 16, 0x0102030405060708ULL, 8);
  Put(bytes, 24, 1767346800123ULL, 8);
  Put(bytes, 32, 1767347400456ULL, 8);
  Put(bytes, 40, 0xFFFFFFFFFFFFFFFFULL, 8);
  Put(bytes, 48, 1767347000ULL, 8);
  bytes.replace(56, 10, "/dev/ttyS1");
  for (std::size_t i = 0; i < 257; ++i)
    Put(bytes, 184 + 2 * i, i == 0 ? 600 : i * 257, 2);
  return bytes;
}

std::vector<std::uint8_t> AsBytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(LiveSnapshotLayout, IsTheDocumentedOne) {
  const LiveSnapshotBytes encoded = EncodeLiveSnapshot(Sample());
  EXPECT_EQ(std::string(encoded.begin(), encoded.end()), SampleBytes());
  LiveSnapshot decoded;
  std::string problem;
  ASSERT_TRUE(DecodeLiveSnapshot(AsBytes(SampleBytes()), decoded, problem)) << problem;
  EXPECT_EQ(decoded, Sample());
  EXPECT_EQ(SnapshotDevice(decoded), "/dev/ttyS1");
}

TEST(LiveSnapshotLayout, EveryFlagHasItsBit) {
  LiveSnapshot snapshot;
  snapshot.port = 1;
  snapshot.readoutMode = true;
  snapshot.lineError = true;
  snapshot.programEnded = true;
  EXPECT_EQ(EncodeLiveSnapshot(snapshot)[11], 0x02 | 0x04 | 0x10);
}

TEST(LiveSnapshotLayout, DeviceIsCutAtAWholeCharacterAndKeepsItsEnd) {
  LiveSnapshot snapshot;
  // 126 ASCII letters, then a two-byte character that would end at byte 128.
  const std::string name = std::string(126, 'a') + "\xC3\xA9" + "tail";
  SetSnapshotDevice(snapshot, name);
  EXPECT_EQ(SnapshotDevice(snapshot), std::string(126, 'a'));
  SetSnapshotDevice(snapshot, std::string(200, 'b'));
  EXPECT_EQ(SnapshotDevice(snapshot).size(), 127U);
  const LiveSnapshotBytes bytes = EncodeLiveSnapshot(snapshot);
  EXPECT_EQ(bytes[56 + 127], 0);
}

TEST(LiveSnapshotLayout, WhatFollowsTheDevicesEndIsNotPartOfIt) {
  std::string bytes = SampleBytes();
  bytes[56 + 20] = 'x';  // after the NUL that ends "/dev/ttyS1"
  LiveSnapshot decoded;
  std::string problem;
  ASSERT_TRUE(DecodeLiveSnapshot(AsBytes(bytes), decoded, problem)) << problem;
  EXPECT_EQ(decoded, Sample());
}

struct Refusal {
  std::string name;
  std::size_t at;  // the first byte changed, or the size when `size` is set
  char value;
  bool size = false;
  std::size_t count = 1;  // bytes changed
};

class LiveSnapshotRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(LiveSnapshotRefusals, AreNoSnapshot) {
  std::string bytes = SampleBytes();
  if (GetParam().size) {
    bytes.resize(GetParam().at, '\0');
  } else {
    bytes.replace(GetParam().at, GetParam().count, GetParam().count, GetParam().value);
  }
  LiveSnapshot decoded = Sample();
  decoded.sequence = 7;
  const LiveSnapshot before = decoded;
  std::string problem;
  EXPECT_FALSE(DecodeLiveSnapshot(AsBytes(bytes), decoded, problem));
  EXPECT_TRUE(problem.starts_with("not a live snapshot: ")) << problem;
  EXPECT_EQ(decoded, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveSnapshotRefusals,
    ::testing::Values(Refusal{"Empty", 0, 0, true}, Refusal{"OneByteShort", 697, 0, true},
                      Refusal{"OneByteLong", 699, 0, true}, Refusal{"Signature", 7, 'e'},
                      Refusal{"NewerVersion", 8, 2}, Refusal{"VersionHighByte", 9, 1},
                      Refusal{"PortZero", 10, 0}, Refusal{"PortTen", 10, 10},
                      Refusal{"UnknownFlag", 11, 0x20}, Refusal{"Reserved", 15, 1},
                      Refusal{"DeviceWithoutEnd", 56, 'z', false, 128}),
    CaseName());

// ---- the file ----

class LiveSnapshotFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFileCalls(); }
  void TearDown() override { InstallFileCalls(SystemFileCalls()); }

  fs::path Target() const { return scratch_ / "spectro" / "spectro-COM2.live"; }

  std::vector<fs::path> Entries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(scratch_ / "spectro"))
      entries.push_back(entry.path().filename());
    return entries;
  }

  ScratchDirectory scratch_{"live-snapshot"};
};

TEST_F(LiveSnapshotFileTest, IsReplacedWholeAndLeavesNothingBeside) {
  LiveSnapshotFile file;
  std::string problem;
  ASSERT_TRUE(PrepareLiveSnapshotFile(Target(), file, problem)) << problem;
  LiveSnapshot first = Sample();
  first.sequence = 1;
  ASSERT_TRUE(WriteLiveSnapshot(file, first));
  LiveSnapshot second = Sample();
  second.sequence = 2;
  second.words[5] = 99;
  ASSERT_TRUE(WriteLiveSnapshot(file, second));
  const LiveSnapshotBytes expected = EncodeLiveSnapshot(second);
  EXPECT_EQ(ReadBytes(Target()), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(Entries(), std::vector<fs::path>{"spectro-COM2.live"});
  // No fsync: a snapshot is worth nothing after a crash.
  EXPECT_EQ(FileCallCount(FileCall::Sync), 0);
}

TEST_F(LiveSnapshotFileTest, NewFileLeftByAnEarlierProcessOfTheSameNumberIsNoObstacle) {
  LiveSnapshotFile file;
  std::string problem;
  ASSERT_TRUE(PrepareLiveSnapshotFile(Target(), file, problem)) << problem;
  WriteBytes(PathFromText(file.temporary), "left behind");
  ASSERT_TRUE(WriteLiveSnapshot(file, Sample()));
  EXPECT_EQ(Entries(), std::vector<fs::path>{"spectro-COM2.live"});
}

struct WriteFault {
  std::string name;
  FileCall call;
  int error;
};

class LiveSnapshotWriteFaults : public LiveSnapshotFileTest,
                                public ::testing::WithParamInterface<WriteFault> {};

TEST_P(LiveSnapshotWriteFaults, LeaveTheOldSnapshotAndNoNewFile) {
  LiveSnapshotFile file;
  std::string problem;
  ASSERT_TRUE(PrepareLiveSnapshotFile(Target(), file, problem)) << problem;
  ASSERT_TRUE(WriteLiveSnapshot(file, Sample()));
  const std::string old = ReadBytes(Target());
  LiveSnapshot next = Sample();
  next.sequence += 1;
  FailFileCall(GetParam().call, GetParam().error);
  errno = 0;
  EXPECT_FALSE(WriteLiveSnapshot(file, next));
  EXPECT_EQ(errno, GetParam().error);
  EXPECT_EQ(ReadBytes(Target()), old);
  EXPECT_EQ(Entries(), std::vector<fs::path>{"spectro-COM2.live"});
}

INSTANTIATE_TEST_SUITE_P(Calls, LiveSnapshotWriteFaults,
                         ::testing::Values(WriteFault{"Create", FileCall::Create, EACCES},
                                           WriteFault{"Write", FileCall::Write, ENOSPC},
                                           WriteFault{"Close", FileCall::Close, EIO},
                                           WriteFault{"Rename", FileCall::Rename, EBUSY}),
                         CaseName());

TEST_F(LiveSnapshotFileTest, FolderThatIsAFileIsReported) {
  WriteBytes(scratch_ / "spectro", "not a folder");
  LiveSnapshotFile file;
  std::string problem;
  EXPECT_FALSE(PrepareLiveSnapshotFile(Target(), file, problem));
  EXPECT_NE(problem.find("spectro"), std::string::npos) << problem;
}

// ---- the place ----

TEST(LiveSnapshotPlace, IsOneFilePerPortInTheUsersFolder) {
  ScratchDirectory scratch("live-place");
  ASSERT_TRUE(SetEnvironmentVariable(LiveSnapshotBaseVariable(), scratch.path().string()));
  std::string problem;
  EXPECT_EQ(LiveSnapshotPath(1, problem), scratch.path() / "spectro" / "spectro-COM1.live");
  EXPECT_EQ(LiveSnapshotPath(2, problem), scratch.path() / "spectro" / "spectro-COM2.live");
}

TEST(LiveSnapshotPlace, NeedsAnAbsoluteFolder) {
  for (const char* value : {"", "relative/folder"}) {
    ASSERT_TRUE(SetEnvironmentVariable(LiveSnapshotBaseVariable(), value));
    std::string problem;
    EXPECT_EQ(LiveSnapshotPath(2, problem), std::nullopt) << value;
    EXPECT_NE(problem.find(LiveSnapshotBaseVariable()), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace spectro::test
