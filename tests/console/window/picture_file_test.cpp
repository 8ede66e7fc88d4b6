// PrintScreen's file, in the SDL binding (Linux) and in the Win32 binding
// (under Wine): several programs saving into one directory in the same second
// each get their own picture, a name that is taken is never replaced, and a
// failure is a true error with nothing left behind.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/window/picture_file.h"
#include "console/window/screenshot_name.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

#ifdef _WIN32
#include <windows.h>

#include <thread>

#include "console/win32/system_text.h"
#else
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#endif

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPrograms = 6;
constexpr int kPresses = 20;
constexpr std::size_t kPictureBytes = 40000;  // about a PNG of the screen

std::tm OneSecond() {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 9;
  when.tm_min = 50;
  when.tm_sec = 7;
  return when;
}

// What program `program` saves at its press `press`: different for each.
std::string Picture(int program, int press) {
  std::string bytes = "program " + std::to_string(program) + " press " + std::to_string(press);
  bytes.resize(kPictureBytes, static_cast<char>('a' + program));
  return bytes;
}

// True when every press saved its picture.
bool PressAll(const fs::path& dir, int program) {
  bool all = true;
  for (int press = 0; press < kPresses; ++press) {
    std::string error;
    all = SaveNewPicture(dir, Picture(program, press), OneSecond(), error).has_value() && all;
  }
  return all;
}

#ifdef _WIN32
// The programs as threads of one process (Wine runs one test program): the
// names they race for are the same.
void PressInEveryProgramAtOnce(const fs::path& dir) {
  std::vector<std::thread> programs;
  std::vector<char> saved(kPrograms, 0);
  for (int program = 0; program < kPrograms; ++program) {
    programs.emplace_back([&, program] {
      saved[static_cast<std::size_t>(program)] = PressAll(dir, program) ? 1 : 0;
    });
  }
  for (auto& program : programs)
    program.join();
  for (std::size_t program = 0; program < saved.size(); ++program)
    EXPECT_TRUE(saved[program]) << "program " << program;
}
#else
// The programs as processes, let go at the same moment.
void PressInEveryProgramAtOnce(const fs::path& dir) {
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> programs;
  for (int program = 0; program < kPrograms; ++program) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      char go = 0;
      static_cast<void>(read(start[0], &go, 1));  // the end of the file: all at once
      _exit(PressAll(dir, program) ? 0 : 1);
    }
    programs.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  for (const pid_t pid : programs) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a press that saved nothing";
  }
}
#endif

TEST(PictureFileTest, EveryPressInEveryProgramGivesItsOwnPicture) {
  const ScratchDirectory dir("pictures");
  PressInEveryProgramAtOnce(dir.path());

  std::map<std::string, int> found;  // picture -> how many files hold it
  for (const std::string& name : DirectoryEntries(dir.path())) {
    EXPECT_TRUE(name.starts_with("screen-20260102-095007") && name.ends_with(".png")) << name;
    ++found[ReadBytes(dir.path() / name)];
  }
  EXPECT_EQ(DirectoryEntries(dir.path()).size(), static_cast<std::size_t>(kPrograms * kPresses));
  for (int program = 0; program < kPrograms; ++program) {
    for (int press = 0; press < kPresses; ++press) {
      EXPECT_EQ(found[Picture(program, press)], 1) << "program " << program << " press " << press;
    }
  }
}

// Another program's picture (or any file) of that name stays as it is.
TEST(PictureFileTest, ATakenNameIsNeverReplaced) {
  const ScratchDirectory dir("pictures");
  WriteBytes(dir.path() / ScreenshotFileName(OneSecond(), 1), "someone else's");
  WriteBytes(dir.path() / ScreenshotFileName(OneSecond(), 2), "");
  std::string error;
  EXPECT_EQ(SaveNewPicture(dir.path(), Picture(0, 0), OneSecond(), error),
            ScreenshotFileName(OneSecond(), 3));
  EXPECT_EQ(ReadBytes(dir.path() / ScreenshotFileName(OneSecond(), 1)), "someone else's");
  EXPECT_EQ(ReadBytes(dir.path() / ScreenshotFileName(OneSecond(), 2)), "");
  EXPECT_EQ(ReadBytes(dir.path() / ScreenshotFileName(OneSecond(), 3)), Picture(0, 0));
  EXPECT_EQ(DirectoryEntries(dir.path()).size(), 3u);
}

// A folder that is not there, or a second with every name taken: a reason that
// is true, and nothing saved.
TEST(PictureFileTest, AFailureSaysWhyAndLeavesNothing) {
  const ScratchDirectory dir("pictures");
  std::string error;
  EXPECT_EQ(SaveNewPicture(dir.path() / "gone", Picture(0, 0), OneSecond(), error), std::nullopt);
#ifdef _WIN32
  EXPECT_EQ(error, win32::SystemErrorText(ERROR_PATH_NOT_FOUND));
#else
  EXPECT_EQ(error, std::strerror(ENOENT));
#endif
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());

  for (int number = 1; number <= SCREENSHOTS_PER_SECOND; ++number)
    WriteBytes(dir.path() / ScreenshotFileName(OneSecond(), number), "");
  EXPECT_EQ(SaveNewPicture(dir.path(), Picture(0, 0), OneSecond(), error), std::nullopt);
  EXPECT_EQ(error, "every name of that second is taken (1000 pictures)");
  EXPECT_EQ(DirectoryEntries(dir.path()).size(), static_cast<std::size_t>(SCREENSHOTS_PER_SECOND));
}

}  // namespace
}  // namespace spectro::test
