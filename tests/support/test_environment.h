// Environment variables for tests, on Linux and on Windows (where the C
// runtime's _putenv_s also sets the process's own environment block).
#pragma once

#include <string>

namespace spectro::test {

// True when it was set.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);

// Sets a variable for as long as the object lives, then puts back what it was
// (an empty value where it was not set: the programs take that as unset).
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::string saved_;
};

// The variable of the recovery file's directory (recovery_file.h):
// XDG_STATE_HOME on Linux, LOCALAPPDATA on Windows.
const char* RecoveryBaseVariable();

// The variable of the live snapshots' folder (files/live_snapshot.h):
// XDG_RUNTIME_DIR on Linux, LOCALAPPDATA on Windows.
const char* LiveSnapshotBaseVariable();

}  // namespace spectro::test
