#include "measure/recovery_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "console/console.h"
#include "core/acquisition_state.h"
#include "measure/exposure_clock.h"
#include "measure/file_replacement.h"
#include "measure/file_stream.h"
#include "measure/file_system.h"
#include "measure/recovery_location.h"
#include "measure/spectrum_format.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

struct RecoveryState {
  bool running = false;  // a run was going on at the last look
  std::uint64_t lastWriteMs = 0;
  bool failureReported = false;
};

RecoveryState state;

bool RunGoingOn() { return acquiring || readoutMode; }

void ReportOnce(const std::string& what) {
  if (state.failureReported) return;
  state.failureReported = true;
  std::fprintf(stderr, "cannot keep the recovery file: %s\n", what.c_str());
}

bool MakeDirectories(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    ReportOnce(PathText(directory) + ": " + error.message());
    return false;
  }
  KeepDirectoryPrivate(directory);
  return true;
}

void Write() {
  state.lastWriteMs = MonotonicMilliseconds();
  const std::optional<fs::path> path = RecoveryFilePath();
  if (!path) {
    ReportOnce(RECOVERY_LOCATION_MISSING);
    return;
  }
  if (!MakeDirectories(path->parent_path())) return;
  const SpcBytes bytes = EncodeSpc(SpectrumUpToNow());
  FileReplacement file;
  const bool ok = BeginReplacement(*path, file) &&
                  WriteBlock(file.fd, bytes.data(), bytes.size()) && CommitReplacement(file);
  if (!ok) {
    ReportOnce(PathText(*path) + ": " + std::strerror(errno));
  } else if (file.directoryError != 0) {
    ReportOnce(PathText(path->parent_path()) + ": " + std::strerror(file.directoryError));
  }
}

}  // namespace

void KeepRecoveryFile() {
  const bool running = RunGoingOn();
  if (running && !state.running) {
    // A run begins: its first write comes after the interval.
    state.lastWriteMs = MonotonicMilliseconds();
  } else if (running) {
    if (MonotonicMilliseconds() - state.lastWriteMs >= RECOVERY_INTERVAL_MS) Write();
  } else if (state.running) {
    Write();  // the run has just ended
  }
  state.running = running;
}

void FinishRecoveryFile() {
  if (RunGoingOn() || state.running) Write();
  state.running = false;
}

void ResetRecoveryFile() { state = RecoveryState{}; }

}  // namespace spectro
