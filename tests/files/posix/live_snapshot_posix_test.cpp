// The live snapshot's file on Linux: its folder is made the user's own, and a
// reader that reads while the program writes always finds a whole snapshot.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "files/file_calls.h"
#include "files/live_snapshot.h"
#include "support/scratch_directory.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(LiveSnapshotPosix, FolderMadeIsPrivateAndAFolderThereKeepsItsMode) {
  InstallFileCalls(SystemFileCalls());
  ScratchDirectory scratch("live-posix");
  const mode_t mask = ::umask(022);
  LiveSnapshotFile file;
  std::string problem;
  ASSERT_TRUE(PrepareLiveSnapshotFile(scratch / "made" / "spectro-COM1.live", file, problem))
      << problem;
  EXPECT_EQ(ModeOf(scratch / "made"), 0700U);
  ASSERT_TRUE(WriteLiveSnapshot(file, LiveSnapshot{}));
  EXPECT_EQ(ModeOf(scratch / "made" / "spectro-COM1.live"), 0600U);

  fs::create_directory(scratch / "shared");
  ::chmod((scratch / "shared").c_str(), 02775);
  ASSERT_TRUE(PrepareLiveSnapshotFile(scratch / "shared" / "spectro-COM1.live", file, problem))
      << problem;
  EXPECT_EQ(ModeOf(scratch / "shared"), 02775U);
  ::umask(mask);
}

TEST(LiveSnapshotPosix, ReaderNeverFindsAPartOfOne) {
  InstallFileCalls(SystemFileCalls());
  ScratchDirectory scratch("live-posix");
  const fs::path path = scratch / "spectro" / "spectro-COM2.live";
  LiveSnapshotFile file;
  std::string problem;
  ASSERT_TRUE(PrepareLiveSnapshotFile(path, file, problem)) << problem;
  LiveSnapshot snapshot;
  snapshot.port = 2;
  ASSERT_TRUE(WriteLiveSnapshot(file, snapshot));

  std::atomic<bool> writing{true};
  std::atomic<int> reads{0};
  std::atomic<int> broken{0};
  std::thread reader([&] {
    while (writing.load()) {
      std::ifstream in(path, std::ios::binary);
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
      LiveSnapshot read;
      std::string why;
      if (!DecodeLiveSnapshot(bytes, read, why)) ++broken;
      ++reads;
    }
  });
  for (std::uint64_t sequence = 1; sequence <= 2000 || reads.load() < 200; ++sequence) {
    snapshot.sequence = sequence;
    snapshot.words[1] = static_cast<std::uint16_t>(sequence);
    ASSERT_TRUE(WriteLiveSnapshot(file, snapshot));
  }
  writing = false;
  reader.join();
  EXPECT_EQ(broken.load(), 0) << "of " << reads.load() << " reads";
}

}  // namespace
}  // namespace spectro::test
