// A stand-in for the program's side of the live snapshot, for the serve
// lane's tests until the program writes it itself: it follows a real
// simulator run on a pseudo-terminal as a live measurement would (each byte
// b one event in channel b + 1, stopping at 65535; the exposure in whole
// seconds of the monotonic clock since the start) and writes the snapshot
// with the files layer's own writer, at most once a second while something
// changes. With --history DIR each snapshot is also kept as DIR/N.live, N
// its sequence number, so that a test can tell what any snapshot held.
//   snapshot_follower --device PTY --out FILE [--history DIR]
// SIGTERM or SIGINT ends it after a last snapshot with the program's end
// flag set; the events it counted per channel then go to stdout, one
// "channel count" line each.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/live_snapshot.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 20;
constexpr std::int64_t kMsPerSecond = 1000;

std::atomic<bool> stopping{false};

void Stop(int) { stopping = true; }

std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool Write(const spectro::LiveSnapshotFile& file, const spectro::LiveSnapshot& snapshot,
           const std::string& history) {
  if (!spectro::WriteLiveSnapshot(file, snapshot)) {
    std::perror("snapshot_follower: cannot write the snapshot");
    return false;
  }
  if (history.empty()) return true;
  const spectro::LiveSnapshotBytes bytes = spectro::EncodeLiveSnapshot(snapshot);
  const std::string path = history + "/" + std::to_string(snapshot.sequence) + ".live";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device;
  std::string out;
  std::string history;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--device") device = argv[i + 1];
    if (name == "--out") out = argv[i + 1];
    if (name == "--history") history = argv[i + 1];
  }
  if (device.empty() || out.empty()) {
    std::fputs("usage: snapshot_follower --device PTY --out FILE [--history DIR]\n", stderr);
    return 2;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    std::perror(device.c_str());
    return 1;
  }
  termios settings{};
  if (::tcgetattr(fd, &settings) == 0) {
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
  }
  spectro::LiveSnapshotFile file;
  std::string problem;
  if (!spectro::PrepareLiveSnapshotFile(out, file, problem)) {
    std::fprintf(stderr, "snapshot_follower: %s\n", problem.c_str());
    return 1;
  }
  if (!history.empty()) std::filesystem::create_directories(history);
  ::signal(SIGTERM, Stop);
  ::signal(SIGINT, Stop);

  spectro::LiveSnapshot snapshot;
  snapshot.port = 2;
  snapshot.acquiring = true;
  snapshot.programStartMs = WallMs();
  snapshot.runStartSeconds = snapshot.programStartMs / kMsPerSecond;
  spectro::SetSnapshotDevice(snapshot, device);
  std::array<std::uint64_t, spectro::SPECTRUM_WORDS> events{};
  const Clock::time_point start = Clock::now();
  Clock::time_point lastWrite = start - std::chrono::seconds(1);
  bool changed = true;
  while (!stopping) {
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1, kPollMs);
    std::array<std::uint8_t, 256> bytes{};
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    for (ssize_t i = 0; i < got; ++i) {
      const std::size_t channel = bytes[static_cast<std::size_t>(i)] + 1U;
      ++events[channel];
      if (snapshot.words[channel] < spectro::MAX_COUNT) ++snapshot.words[channel];
      changed = true;
    }
    const Clock::time_point now = Clock::now();
    const auto exposure = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
    if (static_cast<std::uint16_t>(exposure) != snapshot.words[spectro::EXPOSURE_WORD]) {
      snapshot.words[spectro::EXPOSURE_WORD] = static_cast<std::uint16_t>(exposure);
      changed = true;
    }
    if (changed &&
        now - lastWrite >= std::chrono::milliseconds(spectro::LIVE_SNAPSHOT_INTERVAL_MS)) {
      ++snapshot.sequence;
      snapshot.takenMs = WallMs();
      if (!Write(file, snapshot, history)) return 1;
      lastWrite = now;
      changed = false;
    }
  }
  snapshot.acquiring = false;
  snapshot.programEnded = true;
  ++snapshot.sequence;
  snapshot.takenMs = WallMs();
  const bool written = Write(file, snapshot, history);
  for (std::size_t channel = 1; channel < events.size(); ++channel)
    std::printf("%zu %llu\n", channel, static_cast<unsigned long long>(events[channel]));
  ::close(fd);
  return written ? 0 : 1;
}
