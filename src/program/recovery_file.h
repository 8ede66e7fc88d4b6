// The recovery file: a safety net the operator never has to think about. While
// a measurement or read-out runs, at most once every 30 seconds, and once more
// when it ends or the program ends, the spectrum is written to the recovery
// file of the program's serial port in the ".SPC" format, atomically: a new
// file beside the old one, flushed, then renamed over it. A failure is never
// shown on the screen and never disturbs the acquisition; its reason goes to
// stderr, once a run of the program.
//
// Each port has a file of its own, named after the serial device as the
// operator named it: $XDG_STATE_HOME/spectro/last-ttyS1.SPC for /dev/ttyS1 (by
// default under ~/.local/state; on Windows %LOCALAPPDATA%\spectro\last-COM2.SPC
// for COM2). Only the program that took up that device at start-up writes it,
// and only while it holds the file's lock (.last-ttyS1.SPC.lock beside it,
// taken at its first write and kept to its end): a second program refused the
// port, or one whose name of the device maps to a file another program keeps,
// writes nothing and says so on stderr.
//
// Main thread only (the receive path never writes files). The place is taken
// from the environment at each write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace spectro {

inline constexpr std::uint64_t RECOVERY_INTERVAL_MS = 30000;

// Called often by the main flow: writes when a run has gone on for the
// interval since the last write, or has just ended.
void KeepRecoveryFile();
// When KeepRecoveryFile next writes while the run it has seen goes on, on
// MonotonicMilliseconds; UINT64_MAX when it has seen none going on.
std::uint64_t NextRecoveryWriteMs();
// At the end of the program: writes once more if a run is going on.
void FinishRecoveryFile();

// The recovery file's name for the serial device `device`: "last-", the port's
// name (RecoveryPortName of recovery_location.h) and ".SPC", where every '/'
// or '\' of the port's name is '-' and every character other than a letter, a
// digit, '-', '_' or '.' is '_': "last-ttyS1.SPC", "last-pts-3.SPC",
// "last-COM7.SPC".
std::string RecoveryFileName(std::string_view device);

// Where the recovery file of this program's serial device goes, from
// XDG_STATE_HOME or HOME (on Windows LOCALAPPDATA); nothing when neither is
// set.
std::optional<std::filesystem::path> RecoveryFilePath();

// Back to the load-time state, for in-process runs of the program; the lock is
// let go.
void ResetRecoveryFile();

// The hidden lock file beside `file` whose holder is the one program that
// writes `file` (RecoveryLock of recovery_location.h): ".last-ttyS1.SPC.lock"
// for "last-ttyS1.SPC".
std::filesystem::path WriterLockFile(const std::filesystem::path& file);

}  // namespace spectro
