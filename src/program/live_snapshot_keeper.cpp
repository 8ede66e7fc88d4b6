#include "program/live_snapshot_keeper.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "console/console.h"
#include "files/file_system.h"
#include "files/live_snapshot.h"
#include "port/port_constants.h"
#include "port/serial_device.h"
#include "port/serial_port.h"
#include "program/exposure_clock.h"
#include "program/recovery_file.h"
#include "program/recovery_location.h"
#include "state/acquisition_state.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMillisPerSecond = 1000;

struct KeeperState {
  bool active = false;  // this program writes the snapshot
  LiveSnapshotFile file;
  RecoveryLock lock;                       // held from start-up on
  LiveSnapshot fixed;                      // what stays the same for the whole program
  LiveSnapshot written;                    // the last snapshot written; sequence 0 before the first
  std::optional<std::uint64_t> lastTryMs;  // when a write was last tried
  bool failureReported = false;
  std::int64_t runStartSeconds = 0;
  std::int64_t lastLineErrorSeconds = 0;
  bool lineErrorSeen = false;  // the flag as the last look found it
};

KeeperState keeper;

void ReportOnce(const std::string& what) {
  if (keeper.failureReported) return;
  keeper.failureReported = true;
  std::fprintf(stderr, "cannot keep the live snapshot: %s\n", what.c_str());
}

std::int64_t WallClockSeconds() { return WallClockMilliseconds() / kMillisPerSecond; }

// The receive error flag stays set for the rest of a run once it is set:
// what the main flow can tell is when it first finds it set.
void NoteLineError() {
  const bool error = lineError;
  if (error && !keeper.lineErrorSeen) keeper.lastLineErrorSeconds = WallClockSeconds();
  keeper.lineErrorSeen = error;
}

// The snapshot of the shared state as it stands now; its sequence number
// and time are given when it is written.
LiveSnapshot Current() {
  NoteLineError();
  LiveSnapshot snapshot = keeper.fixed;
  snapshot.acquiring = acquiring;
  snapshot.readoutMode = readoutMode;
  snapshot.lineError = lineError;
  snapshot.countOverflow = countOverflow;
  snapshot.exposureTarget = exposureTarget;
  snapshot.runStartSeconds = keeper.runStartSeconds;
  snapshot.lastLineErrorSeconds = keeper.lastLineErrorSeconds;
  snapshot.words = SpectrumUpToNow();
  return snapshot;
}

// Whether `snapshot` shows what the last one written shows.
bool AlreadyWritten(const LiveSnapshot& snapshot) {
  if (keeper.written.sequence == 0) return false;  // none written yet
  LiveSnapshot same = snapshot;
  same.sequence = keeper.written.sequence;
  same.takenMs = keeper.written.takenMs;
  return same == keeper.written;
}

void Write(LiveSnapshot snapshot) {
  keeper.lastTryMs = MonotonicMilliseconds();
  snapshot.sequence = keeper.written.sequence + 1;
  snapshot.takenMs = WallClockMilliseconds();
  if (!WriteLiveSnapshot(keeper.file, snapshot)) {
    ReportOnce(keeper.file.target + ": " + std::strerror(errno));
    return;  // tried again once the interval is over
  }
  keeper.written = snapshot;
}

// When the next write may come, on MonotonicMilliseconds: the interval after
// the last try, and no sooner than the interval after the last snapshot's
// stamp on the wall clock, which viewers compare. The two clocks are read in
// whole milliseconds apart, so a second on the one may be 999 ms on the
// other; a wall clock set back is no reason to wait.
std::uint64_t NextWriteMs() {
  const std::uint64_t now = MonotonicMilliseconds();
  if (!keeper.lastTryMs) return now;
  std::uint64_t next = *keeper.lastTryMs + LIVE_SNAPSHOT_INTERVAL_MS;
  const std::int64_t sinceStamp = WallClockMilliseconds() - keeper.written.takenMs;
  const auto interval = static_cast<std::int64_t>(LIVE_SNAPSHOT_INTERVAL_MS);
  if (keeper.written.sequence != 0 && sinceStamp >= 0 && sinceStamp < interval) {
    next = std::max(next, now + static_cast<std::uint64_t>(interval - sinceStamp));
  }
  return next;
}

bool WithinInterval() { return MonotonicMilliseconds() < NextWriteMs(); }

}  // namespace

void StartLiveSnapshot() {
  if (SerialPortOpenFailed()) return;  // the snapshot is the port owner's
  std::string problem;
  const std::optional<fs::path> path = LiveSnapshotPath(PORT_NUMBER, problem);
  if (!path) {
    ReportOnce(problem);
    return;
  }
  if (!PrepareLiveSnapshotFile(*path, keeper.file, problem)) {
    ReportOnce(problem);
    return;
  }
  const fs::path lockFile = WriterLockFile(*path);
  const int error = TakeRecoveryLock(lockFile, keeper.lock);
  if (error == EWOULDBLOCK) {
    ReportOnce(keeper.file.target + " is kept by another program");
    return;
  }
  if (error != 0) {
    ReportOnce(PathText(lockFile) + ": " + std::strerror(error));
    return;
  }
  keeper.fixed.port = PORT_NUMBER;
  keeper.fixed.programStartMs = WallClockMilliseconds();
  SetSnapshotDevice(keeper.fixed, SerialDeviceName());
  keeper.active = true;
}

void KeepLiveSnapshot() {
  NoteLineError();  // at every look, so that its time is the one it was seen at
  if (!keeper.active || WithinInterval()) return;
  const LiveSnapshot snapshot = Current();
  if (!AlreadyWritten(snapshot)) Write(snapshot);
}

std::optional<std::uint64_t> LiveSnapshotDueMs() {
  if (!keeper.active || AlreadyWritten(Current())) return std::nullopt;
  return NextWriteMs();
}

void KeepLiveSnapshotUntilKey() {
  for (;;) {
    const std::optional<std::uint64_t> due = LiveSnapshotDueMs();
    if (!due || KeyWaiting()) return;
    if (MonotonicMilliseconds() >= *due) {
      KeepLiveSnapshot();
      return;
    }
    WaitForNews(UINT64_MAX, *due);
  }
}

void NoteRunStart() {
  keeper.runStartSeconds = WallClockSeconds();
  keeper.lineErrorSeen = false;  // an error the run starts with is the run's
}

void FinishLiveSnapshot() {
  if (!keeper.active) return;
  LiveSnapshot last = Current();
  last.acquiring = false;
  last.readoutMode = false;
  last.programEnded = true;
  Write(last);
  keeper.active = false;
}

void ResetLiveSnapshot() {
  ReleaseRecoveryLock(keeper.lock);
  keeper = KeeperState{};
}

}  // namespace spectro
