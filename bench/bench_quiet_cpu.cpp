// The real program in its window under a private X server, side by side with
// the floor reference (bench/floor: the least a program can do to show each
// byte as a bar through the same window path), both fed the same bytes at the
// line rate from pseudo-terminals, in one run:
//
//   - idle (the start-up screen, nothing arriving) for 30 s: the wake-ups a
//     second of each thread, from the kernel's context-switch counts, and the
//     CPU of each;
//   - the tone: a key that beeps, how soon its tone's first samples are made,
//     and whether the tone's thread runs only meanwhile;
//   - measuring at 120 bytes a second: the same figures, the ratio of the
//     program's CPU to the floor's, presents a second and the window pixels
//     each one sends, how soon each byte reaches the presented screen (both
//     programs' presentation traces, SPECTRO_TRACE_FILE), and how soon a key
//     does;
//   - then whether every byte is counted, channel by channel.
//
//   build/bench/bench_quiet_cpu            the Linux program (SDL, dummy audio)
//   build/bench/bench_quiet_cpu windows    spectro_com2.exe and the Windows
//                                          floor reference under Wine, each
//                                          with its own wineserver (through
//                                          scripts/wine-run.sh: Wine in a mount
//                                          namespace of its own, unshare -m,
//                                          whose /dev hides the host's serial
//                                          devices), the
//                                          program's sound to a null ALSA
//                                          device (needs make build-windows)
//   build/bench/bench_quiet_cpu no-snapshot
//                                          the Linux program without its live
//                                          snapshot (no XDG_RUNTIME_DIR), to
//                                          see what writing it costs
#include <dirent.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_window.h"
#include "line_feeder.h"
#include "program_probe.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "thread_activity.h"
#include "win32/wine_program.h"

namespace {

using namespace spectro;
using namespace spectro::bench;
using namespace spectro::test;
using namespace std::chrono_literals;

constexpr auto kIdleSpan = 30s;
constexpr auto kMeasuringSpan = 30s;
constexpr double kLineRate = 120.0;  // bytes a second: 1200 baud, 10 bits a byte
// The feed: a settling start, the measuring span, then keys while it goes on.
constexpr auto kSettle = 2s;
constexpr int kKeys = 8;
constexpr auto kKeySpacing = 1s;
constexpr int kBeeps = 5;
constexpr auto kBeepSpacing = 1500ms;

constexpr const char* kSharedMemoryFolder = "/dev/shm";

bool IsTmpfs(const char* folder) {
  struct statfs info {};
  return statfs(folder, &info) == 0 && info.f_type == TMPFS_MAGIC;
}

struct Platform {
  bool windows = false;
  bool snapshot = true;               // the program keeps its live snapshot
  clockid_t clock = CLOCK_MONOTONIC;  // the traces' clock
};

// The trace file's name as the program is given it: a Windows path for Wine
// (its drive Z: is the Linux root).
std::string TraceSetting(const Platform& platform, const std::string& path) {
  std::string value = path;
  if (platform.windows) {
    std::replace(value.begin(), value.end(), '/', '\\');
    value = "Z:" + value;
  }
  return "SPECTRO_TRACE_FILE=" + value;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  char state = 0;
  pid_t parent = -1;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

std::string CommOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The process below `root` whose name begins with `prefix` (the Windows
// program under its Wine runner).
std::optional<pid_t> Descendant(pid_t root, const std::string& prefix) {
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return std::nullopt;
  std::optional<pid_t> found;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (CommOf(pid).rfind(prefix, 0) != 0) continue;
    for (pid_t up = ParentOf(pid); up > 1; up = ParentOf(up)) {
      if (up == root) found = pid;
    }
  }
  closedir(dir);
  return found;
}

// The processes whose figures count for one side: the program itself, and
// under Wine its wineserver (the run's other Wine processes are shown apart).
struct Side {
  std::string label;
  pid_t pid = -1;
  std::vector<Watched> wine;  // the Wine run's other processes
};

std::vector<Watched> WatchList(const std::vector<Side>& sides) {
  std::vector<Watched> list;
  for (const Side& side : sides) {
    list.push_back({side.label, side.pid});
    for (const Watched& other : side.wine)
      list.push_back({side.label + ": " + other.label, other.pid});
  }
  return list;
}

// A side's whole: the program and, under Wine, its wineserver.
struct Whole {
  double wakeups = 0;
  double cpu = 0;
};
Whole WholeOf(const Side& side, const std::vector<ProcessActivity>& activity) {
  Whole whole;
  for (const ProcessActivity& process : activity) {
    const bool own = process.pid == side.pid;
    const bool server = process.label.rfind(side.label + ": wineserver", 0) == 0;
    if (!own && !server) continue;
    whole.wakeups += process.Wakeups();
    whole.cpu += process.CpuPercent();
  }
  return whole;
}

void ReportWholes(const char* what, const std::vector<Side>& sides,
                  const std::vector<ProcessActivity>& activity, const Platform& platform) {
  const Whole program = WholeOf(sides[0], activity);
  const Whole floor = WholeOf(sides[1], activity);
  const char* whole = platform.windows ? " (with its wineserver)" : "";
  std::printf(
      "%s: program%s %.2f wake-ups/s, CPU %.3f %% of a core; floor reference%s %.2f "
      "wake-ups/s, CPU %.3f %%; CPU ratio program/floor %.2f\n",
      what, whole, program.wakeups, program.cpu, whole, floor.wakeups, floor.cpu,
      floor.cpu > 0 ? program.cpu / floor.cpu : 0.0);
}

// Presents in [from, until): how many a second, and the window pixels each sent.
void ReportPresents(const char* who, const Trace& trace, Nanos from, Nanos until) {
  std::vector<std::uint64_t> pixels;
  for (const Present& p : trace.presents) {
    if (p.at >= from && p.at < until) pixels.push_back(p.pixels);
  }
  if (pixels.empty()) {
    std::printf("%s: no presents\n", who);
    return;
  }
  std::sort(pixels.begin(), pixels.end());
  double sum = 0;
  for (const std::uint64_t p : pixels)
    sum += static_cast<double>(p);
  std::printf(
      "%s: %.1f presents a second, window pixels a present: mean %.0f, median %llu, "
      "largest %llu\n",
      who, static_cast<double>(pixels.size()) * 1e9 / static_cast<double>(until - from),
      sum / static_cast<double>(pixels.size()),
      static_cast<unsigned long long>(pixels[pixels.size() / 2]),
      static_cast<unsigned long long>(pixels.back()));
}

std::string FormatMilliseconds(Nanos span) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f ms", static_cast<double>(span) / 1e6);
  return text.data();
}

// For each tone, the time from the key queued last before it.
void ReportToneStarts(const Trace& trace, Nanos from) {
  std::vector<Nanos> starts;
  for (const Nanos tone : trace.tones) {
    if (tone < from) continue;
    const auto key = std::upper_bound(trace.keys.begin(), trace.keys.end(), tone);
    if (key == trace.keys.begin()) continue;
    starts.push_back(tone - *(key - 1));
  }
  if (starts.empty()) {
    std::printf("tone: none started (no sound device)\n");
    return;
  }
  std::string each;
  for (const Nanos start : starts)
    each += (each.empty() ? "" : ", ") + FormatMilliseconds(start);
  std::sort(starts.begin(), starts.end());
  std::printf(
      "tone: %zu started, from the key to its first samples: median %.1f ms, largest "
      "%.1f ms (in order: %s)\n",
      starts.size(), static_cast<double>(starts[starts.size() / 2]) / 1e6,
      static_cast<double>(starts.back()) / 1e6, each.c_str());
}

// A sound device for Wine's ALSA driver that plays into nothing, as SDL's
// dummy driver is for the Linux program: the machine has no sound card, and
// Wine's wave output opens only where a device is. The system's own
// configuration first, then the default device made a null one.
void WriteNullSoundDevice(const std::string& path) {
  std::ofstream out(path);
  out << "</usr/share/alsa/alsa.conf>\n"
         "pcm.!default { type null }\n";
}

bool WaitForFirstPresent(const std::string& trace) {
  return WaitFor([&] { return !ReadTrace(trace).presents.empty(); }, E2E_PATIENCE);
}

int Run(const Platform& platform) {
  const ScratchDirectory dir("quiet");
  const std::string programTrace = dir.File("program-trace");
  const std::string floorTrace = dir.File("floor-trace");
  LineFeeder feeder(2, platform.clock);
  // A login session's runtime folder (/run/user/UID) is a tmpfs, where the
  // live snapshot's writes never wait for a disk; so is the one the program
  // gets here, where the machine has /dev/shm, rather than a folder on the
  // disk of /tmp.
  std::optional<ScratchDirectory> runtime;
  if (IsTmpfs(kSharedMemoryFolder)) runtime.emplace("runtime", kSharedMemoryFolder);

  std::unique_ptr<ProgramWindow> window;
  if (platform.windows) {
    const std::string soundConfig = dir.File("alsa-null.conf");
    WriteNullSoundDevice(soundConfig);
    window = std::make_unique<ProgramWindow>(WINDOWS_WINDOW_NAME, [&](const XServer& x) {
      Launch launch{WineRunner(feeder.Device(0), x.display()),
                    {TraceSetting(platform, programTrace), "ALSA_CONFIG_PATH=" + soundConfig}};
      launch.argv.push_back(WindowsProgram("spectro_com2.exe"));
      return launch;
    });
  } else {
    std::vector<std::string> env = {"SPECTRO_DEVICE=" + feeder.Device(0), "SDL_AUDIODRIVER=dummy",
                                    TraceSetting(platform, programTrace)};
    if (!platform.snapshot) {
      env.emplace_back("XDG_RUNTIME_DIR=");  // no place for it
    } else if (runtime) {
      env.push_back("XDG_RUNTIME_DIR=" + runtime->path().string());
    }
    window = std::make_unique<ProgramWindow>(env, SPECTRO_PROGRAM_DIR "/spectro_com2");
  }
  SpawnOptions floorOptions;
  floorOptions.setEnv = {window->x().DisplayEnv(), TraceSetting(platform, floorTrace),
                         // nothing but the window: no sound
                         "SDL_AUDIODRIVER=none"};
  std::vector<std::string> floorCommand;
  if (platform.windows) {
    floorCommand = WineRunner(feeder.Device(1), window->x().display());
    floorCommand.push_back(WindowsProgram("floor_reference.exe"));
  } else {
    floorCommand = {SPECTRO_BENCH_DIR "/floor_reference"};
    floorOptions.setEnv.push_back("SPECTRO_DEVICE=" + feeder.Device(1));
  }
  ChildProcess floor = Spawn(floorCommand, floorOptions);
  if (!WaitForFirstPresent(programTrace) || !WaitForFirstPresent(floorTrace)) {
    std::fprintf(stderr, "a window did not show\n");
    Stop(floor);
    return 1;
  }
  std::vector<Side> sides = {{"program", window->program().pid, {}}, {"floor", floor.pid, {}}};
  if (platform.windows) {
    const auto program = Descendant(window->program().pid, "spectro_com2");
    const auto floorProgram = Descendant(floor.pid, "floor_referenc");
    if (!program || !floorProgram) {
      std::fprintf(stderr, "the Windows programs were not found under their runners\n");
      Stop(floor);
      return 1;
    }
    sides[0].pid = *program;
    sides[1].pid = *floorProgram;
    sides[0].wine = WineRunProcesses(*program);
    sides[1].wine = WineRunProcesses(*floorProgram);
  }
  // The keys are the program's, whatever window the floor reference opened.
  XdoTool(window->x(), {"windowfocus", "--sync", window->window()});
  std::this_thread::sleep_for(3s);  // both have settled after their start

  const auto idle = WatchProcesses(WatchList(sides), kIdleSpan);
  ReportActivity("idle, the start-up screen, nothing arriving", kIdleSpan, idle);
  ReportWholes("idle", sides, idle, platform);

  // The tone: ordinary keys beep.
  const Nanos beepsFrom = feeder.Now();
  std::thread beeps([&] {
    for (int i = 0; i < kBeeps; ++i) {
      window->Keys({"a"});
      std::this_thread::sleep_for(kBeepSpacing);
    }
  });
  const auto toning =
      WatchProcesses({{"program", sides[0].pid}},
                     std::chrono::duration_cast<std::chrono::milliseconds>(kBeepSpacing * kBeeps));
  beeps.join();
  ReportActivity("five beeps, a key each", kBeepSpacing * kBeeps, toning);
  ReportToneStarts(ReadTrace(programTrace), beepsFrom);

  window->Keys({"F3"});
  window->Type("0");
  window->Keys({"Return"});
  if (!window->WaitForScreen([](const RgbImage& screen) {
        return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
      })) {
    std::fprintf(stderr, "the measurement did not start\n");
    Stop(floor);
    return 1;
  }

  const auto feedSpan = kSettle + kMeasuringSpan + kKeySpacing * (kKeys + 2);
  const int bytes = static_cast<int>(kLineRate * std::chrono::duration<double>(feedSpan).count());
  feeder.Start(bytes, kLineRate, 9);
  std::this_thread::sleep_for(kSettle);
  const Nanos measuringFrom = feeder.Now();
  const auto measuring = WatchProcesses(WatchList(sides), kMeasuringSpan);
  const Nanos measuringUntil = feeder.Now();
  ReportActivity("measuring, 120 bytes a second", kMeasuringSpan, measuring);
  ReportWholes("measuring at 120 bytes a second", sides, measuring, platform);

  const Nanos keysFrom = feeder.Now();
  bool zoomedOut = false;
  for (int i = 0; i < kKeys; ++i) {
    window->Keys({zoomedOut ? "Up" : "Down"});  // a change on the screen at every key
    zoomedOut = !zoomedOut;
    std::this_thread::sleep_for(kKeySpacing);
  }
  const Nanos keysUntil = feeder.Now();
  feeder.Wait();
  std::this_thread::sleep_for(500ms);

  const Trace program = ReadTrace(programTrace);
  const Trace floorPresents = ReadTrace(floorTrace);
  const std::vector<Nanos>& sent = feeder.Times();
  ReportPresents("program", program, measuringFrom, measuringUntil);
  ReportPresents("floor reference", floorPresents, measuringFrom, measuringUntil);
  ReportLatencies("program: received bytes on the presented screen",
                  ByteLatencies(sent, program, measuringFrom, measuringUntil));
  ReportLatencies("floor reference: received bytes on the presented screen",
                  ByteLatencies(sent, floorPresents, measuringFrom, measuringUntil));
  ReportLatencies("program: keys on the presented screen",
                  KeyLatencies(program.keys, program, keysFrom, keysUntil));

  window->Keys({"F3"});
  const bool sumRight = window->WaitForText(
      sumField, LabelledNumber("Sum=", static_cast<std::uint32_t>(bytes), 8), 10s);
  const auto saved = window->SaveSpectrum("QUIET");
  int channelsDiffering = 0;
  for (std::size_t c = 1; saved && c < SPECTRUM_WORDS; ++c) {
    channelsDiffering += (*saved)[c] != feeder.Counts()[c - 1];
  }
  const bool channelsRight = saved && channelsDiffering == 0;
  std::printf("bytes sent %d, Sum readout %s; saved spectrum against the bytes sent: %s\n", bytes,
              sumRight ? "equal" : "NOT equal",
              channelsRight ? "equal in every channel"
                            : (std::to_string(channelsDiffering) + " channels differ").c_str());
  window->End();
  Stop(floor);
  return sumRight && channelsRight ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Platform platform;
  if (argc > 1 && std::string(argv[1]) == "windows") {
    platform.windows = true;
    platform.clock = CLOCK_MONOTONIC_RAW;  // Wine's performance counter
  }
  if (argc > 1 && std::string(argv[1]) == "no-snapshot") platform.snapshot = false;
  LoadProgram();  // the panels' places, for reading the screen
  RunLoadedProgram();
  std::printf("%ld cores, load average %s\n", sysconf(_SC_NPROCESSORS_ONLN), [] {
    std::ifstream in("/proc/loadavg");
    static std::string line;
    std::getline(in, line);
    return line.c_str();
  }());
  return Run(platform);
}
