// Environment variables for tests, on Linux and on Windows (where the C
// runtime's _putenv_s also sets the process's own environment block).
#pragma once

#include <string>

namespace spectro::test {

// True when it was set.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);

// The variable of the recovery file's directory (recovery_file.h):
// XDG_STATE_HOME on Linux, LOCALAPPDATA on Windows.
const char* RecoveryBaseVariable();

// The variable of the live snapshots' folder (measure/live_snapshot.h):
// XDG_RUNTIME_DIR on Linux, LOCALAPPDATA on Windows.
const char* LiveSnapshotBaseVariable();

}  // namespace spectro::test
