// The long soak: the real program under a private X server against the
// instrument simulator for a long time, its counts checked channel by channel
// through the files it saves.
//
//   bench_soak paced MINUTES     one measurement at the line rate
//   bench_soak unpaced MINUTES   the simulator unpaced, as fast as the
//                                pseudo-terminal takes bytes: measurements of
//                                2,000,000 events each, one after the other
//
// Reports events sent and counted, the program's CPU time, its resident memory
// at the start and the end, and the largest delay of a frame. Exits non-zero
// when a count differs or memory grew.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/live_session.h"
#include "program_probe.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"

namespace {

using namespace spectro;
using namespace spectro::bench;
using namespace spectro::test;
using namespace std::chrono_literals;

constexpr double kPacedEventsPerSecond = 118;  // what the line rate gives with random times
constexpr int kUnpacedBatch = 2'000'000;       // no channel reaches 65535 in a batch
constexpr long kMemoryGrowthAllowedKb = 1024;  // of page-cache noise, not growth

bool StartMeasurement(LiveSession& session) {
  session.Keys({"F3"});
  session.Type("0");
  session.Keys({"Return"});
  return session.WaitForScreen([](const RgbImage& screen) {
    return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
  });
}

// Channels where the saved file and the simulator's count differ; -1 when
// either could not be read.
int ChannelsDiffering(LiveSession& session, const std::string& name, const std::string& histogram) {
  const auto saved = session.SaveSpectrum(name);
  const auto sent = ReadHistogram(histogram);
  if (!saved || !sent) return -1;
  int differing = 0;
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    differing += (*saved)[c] != (*sent)[c];
  return differing;
}

// The largest time between two presents while `windows` (start, end) ran.
Nanos LargestPresentGap(const Trace& trace, const std::vector<std::pair<Nanos, Nanos>>& windows) {
  Nanos largest = 0;
  for (std::size_t i = 1; i < trace.presents.size(); ++i) {
    const Nanos from = trace.presents[i - 1].at;
    const Nanos to = trace.presents[i].at;
    for (const auto& [start, end] : windows) {
      if (from >= start && to <= end) largest = std::max(largest, to - from);
    }
  }
  return largest;
}

struct Figures {
  std::uint64_t events = 0;
  int measurements = 0;
  int measurementsDiffering = 0;
  double cpuPercent = 0;
  long residentStartKb = 0;
  long residentEndKb = 0;
  long peakKb = 0;
};

void Print(const char* mode, const Figures& f, double minutes) {
  std::printf("%s soak, %.0f minutes: %d measurement(s), %llu events sent\n", mode, minutes,
              f.measurements, static_cast<unsigned long long>(f.events));
  std::printf("  counted: %s\n",
              f.measurementsDiffering == 0
                  ? "equal to the events sent, channel by channel"
                  : (std::to_string(f.measurementsDiffering) + " measurement(s) differ").c_str());
  std::printf("  CPU of the program: %.2f %% of one core\n", f.cpuPercent);
  std::printf("  resident memory: %ld kB at the start, %ld kB at the end (peak %ld kB)\n",
              f.residentStartKb, f.residentEndKb, f.peakKb);
}

int Paced(double minutes, const std::string& dir) {
  const std::string trace = dir + "/trace";
  const std::string times = dir + "/times";
  const std::string histogram = dir + "/histogram";
  const auto events = static_cast<std::uint64_t>(kPacedEventsPerSecond * 60 * minutes);
  LiveSession session({"--hold", "--rate", "120", "--seed", "21", "--events",
                       std::to_string(events), "--times", times, "--histogram", histogram},
                      {"SPECTRO_TRACE_FILE=" + trace});
  const pid_t pid = session.program().pid;
  if (!StartMeasurement(session)) return 2;
  Figures f;
  f.residentStartKb = StatusKilobytes(pid, "VmRSS");
  const Nanos cpu0 = CpuTime(pid);
  const Nanos t0 = Now();
  session.sim().Signal(SIGUSR1);
  while (!session.sim().WaitForLine("events sent: " + std::to_string(events), 60s)) {
  }
  const Nanos t1 = Now();
  f.cpuPercent = 100.0 * static_cast<double>(CpuTime(pid) - cpu0) / static_cast<double>(t1 - t0);
  f.residentEndKb = StatusKilobytes(pid, "VmRSS");
  f.peakKb = StatusKilobytes(pid, "VmHWM");
  std::this_thread::sleep_for(1s);
  session.Keys({"F3"});
  session.WaitForText(messageLine, "Measurement terminated");
  f.events = events;
  f.measurements = 1;
  f.measurementsDiffering = ChannelsDiffering(session, "SOAK", histogram) != 0;
  Print("paced", f, minutes);
  const Trace presents = ReadTrace(trace);
  const auto latencies = ByteLatencies(ReadTimes(times), presents, t0, t1);
  ReportLatencies("  received bytes on the presented screen", latencies);
  std::printf(
      "  largest delay of a frame: %.1f ms\n",
      latencies.empty()
          ? 0.0
          : static_cast<double>(*std::max_element(latencies.begin(), latencies.end())) / 1e6);
  session.End();
  return f.measurementsDiffering == 0 &&
                 f.residentEndKb - f.residentStartKb <= kMemoryGrowthAllowedKb
             ? 0
             : 1;
}

int Unpaced(double minutes, const std::string& dir) {
  const std::string trace = dir + "/trace";
  const std::string histogram = dir + "/histogram";
  LiveSession session({"--hold", "--batches", "--unpaced", "--seed", "23", "--events",
                       std::to_string(kUnpacedBatch), "--histogram", histogram},
                      {"SPECTRO_TRACE_FILE=" + trace});
  const pid_t pid = session.program().pid;
  const std::string done = "events sent: " + std::to_string(kUnpacedBatch);
  Figures f;
  std::vector<std::pair<Nanos, Nanos>> windows;
  const Nanos cpu0 = CpuTime(pid);
  const Nanos start = Now();
  const auto end = start + static_cast<Nanos>(minutes * 60e9);
  while (Now() < end) {
    if (!StartMeasurement(session)) return 2;
    const Nanos windowStart = Now();
    session.sim().Signal(SIGUSR1);
    const auto batches = static_cast<std::size_t>(f.measurements + 1);
    if (!WaitFor([&] { return session.sim().CountLines(done) >= batches; }, E2E_PATIENCE)) return 2;
    // Every byte in: the sum over all channels shows the whole batch.
    if (!session.WaitForText(sumField, LabelledNumber("Sum=", kUnpacedBatch, 8))) {
      ++f.measurementsDiffering;
    }
    windows.emplace_back(windowStart, Now());
    session.Keys({"F3"});
    session.WaitForText(messageLine, "Measurement terminated");
    ++f.measurements;
    // The start is a program that has done everything once: the first stop's
    // beep takes up the sound device, whose libraries stay loaded.
    if (f.measurements == 1) f.residentStartKb = StatusKilobytes(pid, "VmRSS");
    f.events += kUnpacedBatch;
    if (ChannelsDiffering(session, "SOAK", histogram) != 0) ++f.measurementsDiffering;
  }
  f.cpuPercent =
      100.0 * static_cast<double>(CpuTime(pid) - cpu0) / static_cast<double>(Now() - start);
  f.residentEndKb = StatusKilobytes(pid, "VmRSS");
  f.peakKb = StatusKilobytes(pid, "VmHWM");
  Print("unpaced", f, minutes);
  std::printf("  largest delay of a frame while counting: %.1f ms\n",
              static_cast<double>(LargestPresentGap(ReadTrace(trace), windows)) / 1e6);
  session.End();
  return f.measurementsDiffering == 0 &&
                 f.residentEndKb - f.residentStartKb <= kMemoryGrowthAllowedKb
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const double minutes = argc > 2 ? std::atof(argv[2]) : 0;
  if ((mode != "paced" && mode != "unpaced") || minutes <= 0) {
    std::fprintf(stderr, "usage: bench_soak paced|unpaced MINUTES\n");
    return 2;
  }
  LoadProgram();  // the panels' places, for reading the screen
  RunLoadedProgram();
  const ScratchDirectory dir("soak");
  return mode == "paced" ? Paced(minutes, dir.path().string())
                         : Unpaced(minutes, dir.path().string());
}
