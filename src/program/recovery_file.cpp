#include "program/recovery_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "console/console.h"
#include "files/file_replacement.h"
#include "files/file_stream.h"
#include "files/file_system.h"
#include "files/spectrum_format.h"
#include "port/serial_device.h"
#include "port/serial_port.h"
#include "program/exposure_clock.h"
#include "program/recovery_location.h"
#include "state/acquisition_state.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

struct RecoveryState {
  bool running = false;  // a run was going on at the last look
  std::uint64_t lastWriteMs = 0;
  bool failureReported = false;
  RecoveryLock lock;    // held from the first write on
  fs::path lockedFile;  // the lock file it is held on
};

RecoveryState state;

bool RunGoingOn() { return acquiring || readoutMode; }

void ReportOnce(const std::string& what) {
  if (state.failureReported) return;
  state.failureReported = true;
  std::fprintf(stderr, "cannot keep the recovery file: %s\n", what.c_str());
}

std::string KindText(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
      return "a file";
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "of an unknown kind";
  }
}

// "PATH is a FIFO, not a file", "PATH is a link to /dev/null, a character
// device, not a file", "PATH is a link to X, which does not exist": what stands
// where `path` should name something of the type `wanted`; nothing when nothing
// stands there, it is of that type, or it cannot be looked at.
std::optional<std::string> Misplaced(const fs::path& path, fs::file_type wanted,
                                     const char* wantedText) {
  std::error_code error;
  const fs::file_status entry = fs::symlink_status(path, error);
  if (error || !fs::exists(entry)) return std::nullopt;
  const fs::file_status found = fs::status(path, error);  // through links
  if (error && found.type() != fs::file_type::not_found) return std::nullopt;
  std::string text = PathText(path) + " is ";
  if (fs::is_symlink(entry)) {
    std::error_code unread;
    const fs::path target = fs::read_symlink(path, unread);
    if (unread) return std::nullopt;
    text += "a link to " + PathText(target) + ", ";
    if (found.type() == fs::file_type::not_found) return text + "which does not exist";
  }
  if (found.type() == wanted) return std::nullopt;
  return text + KindText(found.type()) + ", not " + wantedText;
}

std::string Reason(const fs::path& path, int error, fs::file_type wanted, const char* wantedText) {
  if (const auto misplaced = Misplaced(path, wanted, wantedText)) return *misplaced;
  return PathText(path) + ": " + (error != 0 ? std::strerror(error) : "cannot be written");
}

// Whether this program may write `file`: it took up its serial device at
// start-up, and it holds the file's lock (taken here the first time). The
// directories are made first, for the lock file.
bool OwnRecoveryFile(const fs::path& file) {
  if (SerialPortOpenFailed()) {
    ReportOnce(PathText(file) + " belongs to the program that holds " + SerialDeviceName());
    return false;
  }
  fs::path failed;
  if (const int error = MakeRecoveryDirectories(file.parent_path(), failed); error != 0) {
    ReportOnce(Reason(failed, error, fs::file_type::directory, "a directory"));
    return false;
  }
  const fs::path lockFile = WriterLockFile(file);
  if (state.lock.handle != -1 && state.lockedFile == lockFile) return true;
  const int error = TakeRecoveryLock(lockFile, state.lock);
  if (error == EWOULDBLOCK) {
    ReportOnce(PathText(file) + " is kept by another program");
    return false;
  }
  if (error != 0) {
    ReportOnce(PathText(lockFile) + ": " + std::strerror(error));
    return false;
  }
  state.lockedFile = lockFile;
  return true;
}

void Write() {
  state.lastWriteMs = MonotonicMilliseconds();
  const std::optional<fs::path> path = RecoveryFilePath();
  if (!path) {
    ReportOnce(RECOVERY_LOCATION_MISSING);
    return;
  }
  if (!OwnRecoveryFile(*path)) return;
  const SpcBytes bytes = EncodeSpc(SpectrumUpToNow());
  FileReplacement file;
  errno = 0;
  const bool ok = BeginReplacement(*path, file) &&
                  WriteBlock(file.fd, bytes.data(), bytes.size()) && CommitReplacement(file);
  if (!ok) {
    ReportOnce(Reason(*path, errno, fs::file_type::regular, "a file"));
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

std::uint64_t NextRecoveryWriteMs() {
  if (!state.running) return std::numeric_limits<std::uint64_t>::max();
  return state.lastWriteMs + RECOVERY_INTERVAL_MS;
}

void FinishRecoveryFile() {
  if (RunGoingOn() || state.running) Write();
  state.running = false;
}

fs::path WriterLockFile(const fs::path& file) {
  return file.parent_path() / PathFromText("." + PathText(file.filename()) + ".lock");
}

void ResetRecoveryFile() {
  ReleaseRecoveryLock(state.lock);
  state = RecoveryState{};
}

}  // namespace spectro
