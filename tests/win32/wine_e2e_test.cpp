// The real spectro_com2.exe under Wine, in its window on a private X server,
// against the instrument simulator on COM2, played with xdotool and watched
// through its PrintScreen pictures: the same start-up screen as on Linux,
// a measurement counted exactly, the same file saved as the Linux program
// saves, the commands of F8 and F9 on the wire, Esc ending with 0, and an Esc
// held until its window closes, taken by no window beside it.
// Wine runs only through scripts/wine-run.sh, inside unshare -m with a /dev
// that holds none of the host's serial devices.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/framebuffer.h"
#include "e2e/held_key_check.h"
#include "e2e/link_command_checks.h"
#include "e2e/live_session.h"
#include "e2e/program_window.h"
#include "files/live_snapshot.h"
#include "files/spectrum_format.h"
#include "program/program.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/png_image.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"
#include "support/x_server.h"
#include "win32/window_picture.h"
#include "win32/wine_program.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

// spectro_com2.exe through the Wine runner, on the session's X server, with
// COM2 mapped to the simulator's line (and its %LOCALAPPDATA%\spectro the
// folder `appData` when it is not empty).
Launcher WineLaunch(const std::string& appData = "") {
  return [appData](const XServer& x, const std::string& line) {
    Launch launch{WineRunner(line, x.display(), appData), {}};
    launch.argv.push_back(WindowsProgram("spectro_com2.exe"));
    return launch;
  };
}

class WineE2eTest : public ::testing::Test {
 protected:
  // The panels' places and colours, and the start-up screen, from a headless run.
  void SetUp() override {
    LoadProgram();
    ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
    startup_ = FramebufferImage(framebuffer);
  }

  // A measurement of `events` events in 6 s, saved with F5 as RUN1.SPC: the
  // file's bytes; the program ends with Esc.
  std::optional<std::string> MeasureAndSave(LiveSession& session, int events) {
    session.Keys({"F3"});
    session.Type("6");
    session.Keys({"Return"});
    if (!session.WaitForText(messageLine, "Exposition = 6 sec")) return std::nullopt;
    // Counting is on once the first second has been counted.
    if (!session.WaitForScreen([](const RgbImage& screen) {
          return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
        })) {
      return std::nullopt;
    }
    session.sim().Signal(SIGUSR1);  // the events start now, and take about 1.5 s
    if (!session.sim().WaitForLine("events sent: " + std::to_string(events), E2E_PATIENCE) ||
        !session.WaitForText(messageLine, "Measurement terminated")) {
      return std::nullopt;
    }
    const auto screen = session.Screenshot();
    EXPECT_TRUE(screen && PanelShows(*screen, sumField, LabelledNumber("Sum=", events, 8)));
    session.Keys({"F5"});
    session.Type("RUN1");
    session.Keys({"Return"});
    if (!session.WaitForText(messageLine, "File RUN1.SPC is saved")) return std::nullopt;
    return ReadBytes(fs::path(session.directory()) / "RUN1.SPC");
  }

  RgbImage startup_;
};

TEST_F(WineE2eTest, StartupScreenIsTheLinuxOneAndEscEndsWithZero) {
  LiveSession session({"--rate", "0"}, WineLaunch(), WINDOWS_WINDOW_NAME);
  const auto picture = session.Screenshot();
  ASSERT_TRUE(picture.has_value()) << "no picture saved";
  EXPECT_EQ(picture->width, SCREEN_WIDTH);
  EXPECT_EQ(picture->height, SCREEN_HEIGHT);
  EXPECT_EQ(CountDifferentPixels(*picture, startup_), 0);
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

// Waits until the session's window shows `screen` scaled to the window's size.
bool WindowShows(const LiveSession& session, const RgbImage& screen) {
  return WaitFor(
      [&] {
        const auto window = WindowPicture(session.x(), session.window());
        return window && CountDifferentPixels(
                             *window, ScaledScreen(screen, window->width, window->height)) == 0;
      },
      E2E_PATIENCE);
}

// Waits until the session's window is `width` x `height`.
bool WindowSized(const LiveSession& session, int width, int height) {
  return WaitFor(
      [&] {
        const auto window = WindowPicture(session.x(), session.window());
        return window && window->width == width && window->height == height;
      },
      E2E_PATIENCE);
}

// The window shows the screen scaled 4:3 with black bars, whatever its shape,
// and a change of the screen reaches it.
TEST_F(WineE2eTest, WindowShowsTheScreenScaledAndLetterboxed) {
  LiveSession session({"--rate", "0"}, WineLaunch(), WINDOWS_WINDOW_NAME);
  const auto shows = [&](const RgbImage& screen) { return WindowShows(session, screen); };
  EXPECT_TRUE(shows(startup_)) << "as it opened";
  for (const auto& [width, height] : {std::pair{900, 500}, {500, 600}, {640, 350}}) {
    XdoTool(session.x(), {"windowsize", "--sync", session.window(), std::to_string(width),
                          std::to_string(height)});
    EXPECT_TRUE(WindowSized(session, width, height)) << width << " x " << height;
    EXPECT_TRUE(shows(startup_)) << "at " << width << " x " << height;
  }
  session.Keys({"F9"});
  session.Type("1.5");
  session.Keys({"Return"});
  ASSERT_TRUE(session.WaitForText(messageLine, "Sens =  1.50 10-4 m3/Bq/s"));
  const auto changed = session.Screenshot();
  ASSERT_TRUE(changed.has_value());
  EXPECT_GT(CountDifferentPixels(*changed, startup_), 0);
  EXPECT_TRUE(shows(*changed)) << "after the change";
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

// Alt+Enter takes the whole screen (1280 x 1024 here, the picture with bars
// above and below) and gives it back.
TEST_F(WineE2eTest, AltEnterTogglesFullScreen) {
  LiveSession session({"--rate", "0"}, WineLaunch(), WINDOWS_WINDOW_NAME);
  const auto windowed = WindowPicture(session.x(), session.window());
  ASSERT_TRUE(windowed.has_value());
  session.Keys({"alt+Return"});
  EXPECT_TRUE(WindowSized(session, 1280, 1024));
  EXPECT_TRUE(WindowShows(session, startup_)) << "full screen";
  session.Keys({"alt+Return"});
  EXPECT_TRUE(WindowSized(session, windowed->width, windowed->height));
  EXPECT_TRUE(WindowShows(session, startup_)) << "in the window again";
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
}

// F10 comes as WM_SYSKEYDOWN and must not open the window menu: it ends the
// program as Esc does. Alt+F4 closes the window, which ends it too. Ctrl+[
// gives the Esc code, as on the PC.
struct EndKeyCase {
  const char* name;
  const char* key;
};

class WineEndKeyTest : public WineE2eTest, public ::testing::WithParamInterface<EndKeyCase> {};

TEST_P(WineEndKeyTest, EndsTheProgramWithZero) {
  LiveSession session({"--rate", "0"}, WineLaunch(), WINDOWS_WINDOW_NAME);
  session.Keys({GetParam().key});
  EXPECT_EQ(WaitExit(session.program(), E2E_PATIENCE), EXIT_AFTER_SHUTDOWN);
}

INSTANTIATE_TEST_SUITE_P(Keys, WineEndKeyTest,
                         ::testing::Values(EndKeyCase{"F10", "F10"}, EndKeyCase{"AltF4", "alt+F4"},
                                           EndKeyCase{"CtrlLeftBracket", "ctrl+bracketleft"}),
                         CaseName());

// The Linux process Wine runs the Windows program `comm` in, below `ancestor`
// (the runner); -1 while there is none.
pid_t WindowsProcess(pid_t ancestor, const std::string& comm) {
  std::map<pid_t, pid_t> parents;
  std::vector<pid_t> named;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces, so from the last ')'.
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    const pid_t pid = std::stoi(name);
    parents[pid] = parent;
    if (line.substr(open + 1, close - open - 1) == comm) named.push_back(pid);
  }
  for (const pid_t pid : named) {
    for (pid_t at = pid; at > 1 && parents.contains(at); at = parents[at]) {
      if (at == ancestor) return pid;
    }
  }
  return -1;
}

// Ctrl+C in the program's console (Wine passes SIGINT on as CTRL_C_EVENT) ends
// it through its release steps, with 0.
TEST_F(WineE2eTest, CtrlCEndsTheProgramWithZero) {
  LiveSession session({"--rate", "0"}, WineLaunch(), WINDOWS_WINDOW_NAME);
  // Linux cuts a process's name to 15 characters.
  const pid_t windows = WindowsProcess(session.program().pid, "spectro_com2.ex");
  ASSERT_GT(windows, 1);
  kill(windows, SIGINT);
  EXPECT_EQ(WaitExit(session.program(), E2E_PATIENCE), EXIT_AFTER_SHUTDOWN);
}

// The same events measured by the Linux program and by the Windows one: the
// Windows program counts every event the simulator sent, in its channel, and
// F5 saves the same bytes as the Linux program.
TEST_F(WineE2eTest, MeasurementIsCountedExactlyAndSavedAsOnLinux) {
  constexpr int kEvents = 150;
  ScratchDirectory files;
  const auto simOptions = [&](const std::string& histogram) {
    return std::vector<std::string>{
        "--hold", "--rate", "100",         "--events", std::to_string(kEvents),
        "--seed", "11",     "--histogram", histogram};
  };
  std::optional<std::string> onLinux;
  {
    LiveSession session(simOptions(files.File("linux")));
    onLinux = MeasureAndSave(session, kEvents);
    ASSERT_TRUE(onLinux.has_value()) << "the Linux program saved nothing";
    EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
  }
  LiveSession session(simOptions(files.File("windows")), WineLaunch(), WINDOWS_WINDOW_NAME);
  const auto windows = MeasureAndSave(session, kEvents);
  ASSERT_TRUE(windows.has_value()) << "the Windows program saved nothing";
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
  ASSERT_EQ(windows->size(), SPC_FILE_BYTES);
  EXPECT_EQ(*windows, *onLinux);

  SpcBytes raw{};
  std::copy(windows->begin(), windows->end(), raw.begin());
  const SpectrumWords words = DecodeSpc(raw);
  EXPECT_EQ(words[EXPOSURE_WORD], 6);
  session.sim().Stop();  // writes the histogram
  const auto sent = ReadHistogram(files.File("windows"));
  ASSERT_TRUE(sent.has_value());
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    EXPECT_EQ(words[c], (*sent)[c]) << "channel " << c;
}

// spectro_com2.exe keeps its live snapshot in %LOCALAPPDATA%\spectro (here
// a folder of the test's, through the runner): it is there once the program
// has started, follows a measurement with a new snapshot about once a second,
// and the last one, with the end flag, holds every event the simulator sent.
TEST_F(WineE2eTest, TheLiveSnapshotAppearsAndFollowsTheRun) {
  constexpr int kEvents = 400;
  ScratchDirectory appData("wine-app-data");
  ScratchDirectory files;
  LiveSession session({"--hold", "--rate", "100", "--events", std::to_string(kEvents), "--seed",
                       "13", "--histogram", files.File("sent")},
                      WineLaunch(appData.path().string()), WINDOWS_WINDOW_NAME);
  const fs::path file = appData.path() / "spectro-COM2.live";
  std::optional<LiveSnapshot> snapshot;
  ASSERT_TRUE(
      WaitFor([&] { return (snapshot = ReadLiveSnapshotFile(file)).has_value(); }, E2E_PATIENCE))
      << "no snapshot after the start";
  EXPECT_FALSE(snapshot->acquiring);
  EXPECT_EQ(snapshot->port, 2);
  EXPECT_EQ(SnapshotDevice(*snapshot), "\\\\.\\COM2");

  session.Keys({"F3"});
  session.Type("0");
  session.Keys({"Return"});
  ASSERT_TRUE(WaitFor(
      [&] {
        snapshot = ReadLiveSnapshotFile(file);
        return snapshot && snapshot->acquiring && snapshot->words[EXPOSURE_WORD] > 0;
      },
      E2E_PATIENCE))
      << "no snapshot of the measurement";
  session.sim().Signal(SIGUSR1);
  std::vector<LiveSnapshot> seen = {*snapshot};
  const auto total = [](const LiveSnapshot& s) {
    return std::accumulate(s.words.begin() + 1, s.words.end(), 0);
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        snapshot = ReadLiveSnapshotFile(file);
        if (snapshot && snapshot->sequence != seen.back().sequence) seen.push_back(*snapshot);
        return total(seen.back()) == kEvents;
      },
      E2E_PATIENCE))
      << "the snapshot did not follow the counts to the last event";
  EXPECT_GE(seen.size(), 3u);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GT(seen[i].sequence, seen[i - 1].sequence);
    EXPECT_GE(seen[i].takenMs - seen[i - 1].takenMs,
              static_cast<std::int64_t>(LIVE_SNAPSHOT_INTERVAL_MS));
    EXPECT_GE(total(seen[i]), total(seen[i - 1]));
    EXPECT_TRUE(seen[i].acquiring);
  }

  session.Keys({"F3"});
  ASSERT_TRUE(session.WaitForText(messageLine, "Measurement terminated"));
  EXPECT_EQ(session.End(), EXIT_AFTER_SHUTDOWN);
  const auto last = ReadLiveSnapshotFile(file);
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(last->programEnded);
  EXPECT_FALSE(last->acquiring);
  session.sim().Stop();  // writes the histogram
  const auto sent = ReadHistogram(files.File("sent"));
  ASSERT_TRUE(sent.has_value());
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    EXPECT_EQ(last->words[c], (*sent)[c]) << "channel " << c;
}

TEST_F(WineE2eTest, F9SendsTheSensitivity) {
  CheckF9SendsTheSensitivity(WineLaunch(), WINDOWS_WINDOW_NAME);
}

TEST_F(WineE2eTest, F8ReadsTheStoredSpectrum) {
  CheckF8ReadsTheStoredSpectrum(WineLaunch(), WINDOWS_WINDOW_NAME);
}

// The Windows program `exe` through the Wine runner on the X server, no COM port.
WindowLauncher WineWindow(const std::string& exe) {
  return [exe](const XServer& x) {
    Launch launch{WineRunner("", x.display()), {}};
    launch.argv.push_back(WindowsProgram(exe));
    return launch;
  };
}

// Esc held in spectro_com2.exe until it ends: spectro_com1.exe beside it, which
// the repeats then go to, takes none of them.
class WineHeldKeyTest : public WineE2eTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(WineHeldKeyTest, EscHeldInOneWindowDoesNotEndTheNext) {
  ProgramWindow first(WINDOWS_WINDOW_NAME, WineWindow("spectro_com2.exe"));
  CheckHeldEscStaysWithItsWindow(first, WineWindow("spectro_com1.exe"), WINDOWS_COM1_WINDOW_NAME,
                                 GetParam().focus);
}

INSTANTIATE_TEST_SUITE_P(Focus, WineHeldKeyTest, ::testing::ValuesIn(FOCUS_CASES), CaseName());

}  // namespace
}  // namespace spectro::test
