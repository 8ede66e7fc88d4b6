// What the recovery file (recovery_file.h) does its own way on each platform:
// posix/ ($XDG_STATE_HOME/spectro, else ~/.local/state/spectro; directories
// made with mode 0700, a flock(2) on a lock file) or win32/
// (%LOCALAPPDATA%\spectro; a lock file opened for nobody else). Main thread
// only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace spectro {

// Why RecoveryDirectory finds no place: the variables it needs are not set.
extern const char* const RECOVERY_LOCATION_MISSING;

// The directory of the recovery files, from XDG_STATE_HOME or HOME (on Windows
// LOCALAPPDATA); nothing when neither is set.
std::optional<std::filesystem::path> RecoveryDirectory();

// The serial device as the operator named it, without the platform's device
// prefix: "/dev/" on Linux ("/dev/ttyS1" is "ttyS1"), "\\.\" on Windows, where
// the name is in capitals as well ("\\.\com7" is "COM7"), since there letter
// case does not tell ports apart.
std::string RecoveryPortName(std::string_view device);

// Makes `directory` with the directories above it that are missing. Each one
// made here is the operator's own (on Linux mode 0700); one that exists keeps
// its mode, a link to a directory counts as one. 0, or the errno of the step
// that failed, with `failed` the directory it failed on.
int MakeRecoveryDirectories(const std::filesystem::path& directory, std::filesystem::path& failed);

// The hold on a lock file that makes a program the one writer of a recovery
// file (or of its port's live snapshot); the system lets it go when the
// process ends, however it ends.
struct RecoveryLock {
  std::intptr_t handle = -1;  // a descriptor on Linux, a HANDLE on Windows
};

// Takes `lock` on `file` (made when missing). 0, EWOULDBLOCK when another
// holder has it, or the errno of the step that failed.
int TakeRecoveryLock(const std::filesystem::path& file, RecoveryLock& lock);
// Lets it go; nothing when it is not held.
void ReleaseRecoveryLock(RecoveryLock& lock);

}  // namespace spectro
