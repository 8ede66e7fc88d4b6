// The recovery file: a safety net the operator never has to think about. While
// a measurement or read-out runs, at most once every 30 seconds, and once more
// when it ends or the program ends, the spectrum is written to
// $XDG_STATE_HOME/spectro/last.SPC (by default ~/.local/state/spectro/last.SPC;
// on Windows %LOCALAPPDATA%\spectro\last.SPC) in the ".SPC" format, atomically: a new file beside
// the old one, flushed, then renamed over it. A failure is never shown on the screen and never
// disturbs the acquisition; its reason goes to stderr, once a run of the program.
//
// Main thread only (the receive path never writes files). The path is taken
// from the environment at the first write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace spectro {

inline constexpr std::uint64_t RECOVERY_INTERVAL_MS = 30000;

// Called often by the main flow: writes when a run has gone on for the
// interval since the last write, or has just ended.
void KeepRecoveryFile();
// At the end of the program: writes once more if a run is going on.
void FinishRecoveryFile();

// Where the file goes, from XDG_STATE_HOME or HOME (on Windows LOCALAPPDATA);
// nothing when neither is set.
std::optional<std::filesystem::path> RecoveryFilePath();

// Back to the load-time state, for in-process runs of the program.
void ResetRecoveryFile();

}  // namespace spectro
