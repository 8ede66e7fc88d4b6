// The real program under a private X server against the instrument simulator
// at the full line rate: its CPU time idle and measuring, how soon a received
// byte and a key reach the presented screen, and whether every event is
// counted. The program's presentation trace (SPECTRO_TRACE_FILE) gives the
// presents, with the keys read and the bytes received that each one shows; the
// simulator's --times file gives when each event went out.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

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

constexpr int kEvents = 7200;  // a minute and more at the line rate

}  // namespace

int main() {
  LoadProgram();  // the panels' places, for reading the screen
  RunLoadedProgram();

  {
    LiveSession session({"--rate", "120", "--seed", "5"});
    std::this_thread::sleep_for(2s);
    std::printf("idle, %s events arriving at the line rate: CPU %.2f %% of one core\n", "with",
                CpuPercent(session.program().pid, 20s));
    session.End();
  }

  const ScratchDirectory dir("quiet");
  const std::string trace = dir.File("trace");
  const std::string times = dir.File("times");
  const std::string histogram = dir.File("histogram");
  LiveSession session({"--hold", "--rate", "120", "--seed", "9", "--events",
                       std::to_string(kEvents), "--times", times, "--histogram", histogram},
                      {"SPECTRO_TRACE_FILE=" + trace});
  const pid_t pid = session.program().pid;
  std::this_thread::sleep_for(2s);
  std::printf("idle, no events: CPU %.2f %% of one core\n", CpuPercent(pid, 10s));

  session.Keys({"F3"});
  session.Type("0");
  session.Keys({"Return"});
  if (!session.WaitForScreen([](const RgbImage& screen) {
        return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
      })) {
    std::fprintf(stderr, "the measurement did not start\n");
    return 1;
  }
  const Nanos cpu0 = CpuTime(pid);
  const Nanos t0 = Now();
  session.sim().Signal(SIGUSR1);
  const std::string done = "events sent: " + std::to_string(kEvents);
  bool zoomedOut = false;
  while (!session.sim().WaitForLine(done, 2s)) {
    session.Keys({zoomedOut ? "Up" : "Down"});  // a change on the screen at every key
    zoomedOut = !zoomedOut;
  }
  const double measuringCpu =
      100.0 * static_cast<double>(CpuTime(pid) - cpu0) / static_cast<double>(Now() - t0);
  const Nanos t1 = Now();
  const double seconds = static_cast<double>(t1 - t0) / 1e9;
  std::this_thread::sleep_for(500ms);
  session.Keys({"F3"});
  const bool sumRight = session.WaitForText(sumField, LabelledNumber("Sum=", kEvents, 8), 10s);

  const Trace presents = ReadTrace(trace);
  const std::vector<Nanos> sent = ReadTimes(times);
  std::printf("measuring, %d events in %.0f s: CPU %.2f %% of one core\n", kEvents, seconds,
              measuringCpu);
  ReportLatencies("received bytes on the presented screen", ByteLatencies(sent, presents, t0, t1));
  // The keys of the measurement's start (F3, the exposure, Enter) are left out,
  // since the line editor takes a key only at the end of a blink cycle, and so
  // is the F3 that stops it, whose beep comes before the button is released.
  ReportLatencies("keys on the presented screen", KeyLatencies(presents.keys, presents, t0, t1));
  std::printf("events sent %zu, Sum readout %s\n", sent.size(), sumRight ? "equal" : "NOT equal");
  // The saved spectrum against the simulator's own count, channel by channel.
  const auto saved = session.SaveSpectrum("QUIET");
  const auto counted = ReadHistogram(histogram);
  int channelsDiffering = 0;
  for (std::size_t c = 1; saved && counted && c < SPECTRUM_WORDS; ++c) {
    channelsDiffering += (*saved)[c] != (*counted)[c];
  }
  const bool channelsRight = saved && counted && channelsDiffering == 0;
  std::printf("saved spectrum against the simulator's count: %s\n",
              channelsRight ? "equal in every channel"
                            : (std::to_string(channelsDiffering) + " channels differ").c_str());
  session.End();
  return sumRight && channelsRight ? 0 : 1;
}
