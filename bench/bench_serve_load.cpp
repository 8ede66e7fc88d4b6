// The real program under a private X server against the instrument simulator
// at the full line rate, while clients hammer spectro_tool serve, which serves
// the program's live snapshot: whether every event is counted (the saved
// spectrum against the simulator's own count) and the program's last snapshot
// is the saved spectrum, and what the program's CPU and its byte and key
// latencies to the presented screen are under that load, to set beside
// bench_quiet_cpu's. The clients are bounded: loopback, the server's own
// ephemeral port, a fixed number of them, for the length of the run.
//   bench_serve_load [EVENTS]      7200 by default; the serve lane's test, 1200
// Exit code 0 when every event was counted, the last snapshot is the saved
// spectrum and the server answered; 1 otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/live_session.h"
#include "files/live_snapshot.h"
#include "program_probe.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/file_bytes.h"
#include "support/process.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"

namespace {

using namespace spectro;
using namespace spectro::bench;
using namespace spectro::test;
using namespace std::chrono_literals;

constexpr int kDefaultEvents = 7200;   // a minute and more at the line rate
constexpr int kRequestClients = 8;     // each one request after the other
constexpr int kStreamClients = 8;      // each holding an event stream open
constexpr int kFloodConnections = 80;  // beyond the server's 64, over and over
constexpr auto kSocketPatience = 10s;
constexpr auto kBackOff = 5ms;  // after a refusal, so that a client does not spin
constexpr const char* kRoutes[] = {"/api/stations/LAB",
                                   "/metrics",
                                   "/api/stations/LAB/spectrum.n42",
                                   "/api/stations/LAB/spectrum.csv",
                                   "/",
                                   "/api/stations"};

std::atomic<bool> stopping{false};
std::atomic<long> answered{0};  // requests with a 200
std::atomic<long> refused{0};   // 503s, and connections closed without an answer
std::atomic<long> events{0};    // event-stream messages received

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const timeval patience{std::chrono::seconds(kSocketPatience).count(), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Send(int fd, const std::string& request) {
  return send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(request.size());
}

std::string Request(const char* route) {
  return std::string("GET ") + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// One request after the other, each on a connection of its own, to the end.
void RequestClient(int port, std::size_t first) {
  std::array<char, 65536> buffer{};
  for (std::size_t n = first; !stopping; ++n) {
    const int fd = Connect(port);
    if (fd < 0) {
      ++refused;
      std::this_thread::sleep_for(kBackOff);
      continue;
    }
    std::string reply;
    if (Send(fd, Request(kRoutes[n % std::size(kRoutes)]))) {
      ssize_t got = 0;
      while ((got = recv(fd, buffer.data(), buffer.size(), 0)) > 0)
        reply.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(fd);
    if (reply.starts_with("HTTP/1.1 200")) {
      ++answered;
    } else {
      ++refused;
      std::this_thread::sleep_for(kBackOff);
    }
  }
}

// An event stream held open, read to the end, and opened again when the
// server closes it.
void StreamClient(int port) {
  std::array<char, 4096> buffer{};
  while (!stopping) {
    const int fd = Connect(port);
    if (fd < 0) {
      std::this_thread::sleep_for(kBackOff);
      continue;
    }
    if (Send(fd, Request("/api/stations/LAB/events"))) {
      ssize_t got = 0;
      while (!stopping && (got = recv(fd, buffer.data(), buffer.size(), 0)) > 0) {
        const std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
        for (std::size_t at = chunk.find("\ndata:"); at != std::string_view::npos;
             at = chunk.find("\ndata:", at + 1))
          ++events;
      }
    }
    close(fd);
  }
}

// More connections than the server takes, held a moment, and again.
void FloodClient(int port) {
  while (!stopping) {
    std::vector<int> open;
    for (int i = 0; i < kFloodConnections; ++i) {
      const int fd = Connect(port);
      if (fd >= 0) open.push_back(fd);
    }
    std::this_thread::sleep_for(500ms);
    for (int fd : open)
      close(fd);
  }
}

// spectro_tool serve on the snapshot, on a port of the kernel's choice; its
// port from the line it prints first, 0 when it did not start.
int StartServer(ChildProcess& server, const std::string& snapshot) {
  SpawnOptions options;
  options.captureOutput = true;
  server = Spawn({SPECTRO_TOOL, "serve", "--station", "LAB=" + snapshot, "--listen", "127.0.0.1:0"},
                 options);
  std::string line;
  char c = 0;
  while (line.size() < 200 && read(server.stdoutFd, &c, 1) == 1 && c != '\n')
    line += c;
  const std::string prefix = "spectro_tool serve: http://127.0.0.1:";
  if (!line.starts_with(prefix)) return 0;
  return std::atoi(line.c_str() + prefix.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int eventCount = argc > 1 ? std::atoi(argv[1]) : kDefaultEvents;
  LoadProgram();  // the panels' places, for reading the screen
  RunLoadedProgram();

  const ScratchDirectory dir("serve-load");
  const std::string trace = dir.File("trace");
  const std::string times = dir.File("times");
  const std::string histogram = dir.File("histogram");
  LiveSession session({"--hold", "--rate", "120", "--seed", "11", "--events",
                       std::to_string(eventCount), "--times", times, "--histogram", histogram},
                      {"SPECTRO_TRACE_FILE=" + trace});
  const pid_t pid = session.program().pid;
  const std::string snapshotFile = session.LiveSnapshotFile();
  if (!WaitFor([&] { return ReadLiveSnapshotFile(snapshotFile).has_value(); }, 30s)) {
    std::fprintf(stderr, "the program wrote no live snapshot at %s\n", snapshotFile.c_str());
    return 1;
  }
  ChildProcess server;
  const int port = StartServer(server, snapshotFile);
  if (port == 0) {
    std::fprintf(stderr, "spectro_tool serve did not start\n");
    Stop(server);
    return 1;
  }

  std::vector<std::thread> clients;
  for (int i = 0; i < kRequestClients; ++i)
    clients.emplace_back(RequestClient, port, static_cast<std::size_t>(i));
  for (int i = 0; i < kStreamClients; ++i)
    clients.emplace_back(StreamClient, port);
  clients.emplace_back(FloodClient, port);

  session.Keys({"F3"});
  session.Type("0");
  session.Keys({"Return"});
  const bool counting = WaitFor(
      [&] {
        const auto snapshot = ReadLiveSnapshotFile(snapshotFile);
        return snapshot && snapshot->acquiring && snapshot->words[EXPOSURE_WORD] > 0;
      },
      30s);
  bool allRight = counting;
  std::optional<SpectrumWords> saved;
  double measuringCpu = 0;
  double serverCpu = 0;
  Nanos t0 = 0;
  Nanos t1 = 0;
  if (counting) {
    const Nanos cpu0 = CpuTime(pid);
    const Nanos serverCpu0 = CpuTime(server.pid);
    t0 = Now();
    session.sim().Signal(SIGUSR1);
    const std::string done = "events sent: " + std::to_string(eventCount);
    bool zoomedOut = false;
    while (!session.sim().WaitForLine(done, 2s)) {
      session.Keys({zoomedOut ? "Up" : "Down"});  // a change on the screen at every key
      zoomedOut = !zoomedOut;
    }
    t1 = Now();
    const double span = static_cast<double>(t1 - t0);
    measuringCpu = 100.0 * static_cast<double>(CpuTime(pid) - cpu0) / span;
    serverCpu = 100.0 * static_cast<double>(CpuTime(server.pid) - serverCpu0) / span;
    std::this_thread::sleep_for(500ms);
    session.Keys({"F3"});
    allRight = session.WaitForText(sumField, LabelledNumber("Sum=", eventCount, 8), 10s);
    saved = session.SaveSpectrum("LOAD");
  }
  const bool ended = session.End() == 0;
  stopping = true;
  Stop(server);  // the clients' connections end with it
  for (std::thread& client : clients)
    client.join();

  const auto counted = ReadHistogram(histogram);
  int channelsDiffering = 0;
  for (std::size_t c = 1; saved && counted && c < SPECTRUM_WORDS; ++c)
    channelsDiffering += (*saved)[c] != (*counted)[c];
  const bool channelsRight = saved && counted && channelsDiffering == 0;
  const auto last = ReadLiveSnapshotFile(snapshotFile);
  const bool lastRight = last && saved && last->programEnded && last->words == *saved;

  std::printf(
      "measuring, %d events in %.0f s while clients hammer the server: CPU %.2f %% of one "
      "core (the server %.2f %%)\n",
      eventCount, static_cast<double>(t1 - t0) / 1e9, measuringCpu, serverCpu);
  const Trace presents = ReadTrace(trace);
  ReportLatencies("received bytes on the presented screen",
                  ByteLatencies(ReadTimes(times), presents, t0, t1));
  ReportLatencies("keys on the presented screen", KeyLatencies(presents.keys, presents, t0, t1));
  std::printf("server: %ld requests answered, %ld refused or closed, %ld events streamed\n",
              answered.load(), refused.load(), events.load());
  std::printf("saved spectrum against the simulator's count: %s\n",
              channelsRight ? "equal in every channel"
                            : (std::to_string(channelsDiffering) + " channels differ").c_str());
  std::printf("the last live snapshot: %s\n",
              lastRight ? "the saved spectrum, with the end flag" : "NOT the saved spectrum");
  return allRight && ended && channelsRight && lastRight && answered > 0 && events > 0 ? 0 : 1;
}
