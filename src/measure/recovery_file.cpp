#include "measure/recovery_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "console/console.h"
#include "core/acquisition_state.h"
#include "measure/exposure_clock.h"
#include "measure/file_replacement.h"
#include "measure/file_stream.h"
#include "measure/spectrum_format.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirectoryName = "spectro";
constexpr const char* kFileName = "last.SPC";
constexpr mode_t kDirectoryMode = S_IRWXU;  // the operator's own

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
    ReportOnce(directory.string() + ": " + error.message());
    return false;
  }
  ::chmod(directory.c_str(), kDirectoryMode);  // a directory made just now gets the umask's bits
  return true;
}

void Write() {
  state.lastWriteMs = MonotonicMilliseconds();
  const std::optional<fs::path> path = RecoveryFilePath();
  if (!path) {
    ReportOnce("neither XDG_STATE_HOME nor HOME is set");
    return;
  }
  if (!MakeDirectories(path->parent_path())) return;
  CatchUpExposure();
  const SpcBytes bytes = EncodeSpc(ReadSharedSpectrum());
  FileReplacement file;
  const bool ok = BeginReplacement(*path, file) &&
                  WriteBlock(file.fd, bytes.data(), bytes.size()) && CommitReplacement(file);
  if (!ok) {
    ReportOnce(path->string() + ": " + std::strerror(errno));
  } else if (file.directoryError != 0) {
    ReportOnce(path->parent_path().string() + ": " + std::strerror(file.directoryError));
  }
}

}  // namespace

std::optional<fs::path> RecoveryFilePath() {
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
  if (stateHome != nullptr && stateHome[0] == '/') {
    return fs::path(stateHome) / kDirectoryName / kFileName;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return std::nullopt;
  return fs::path(home) / ".local" / "state" / kDirectoryName / kFileName;
}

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
