// Where the recovery file goes on this platform, beside RecoveryFilePath of
// recovery_file.h: posix/ ($XDG_STATE_HOME/spectro, else
// ~/.local/state/spectro) or win32/ (%LOCALAPPDATA%\spectro). Main thread only.
#pragma once

#include <filesystem>

namespace spectro {

// Why RecoveryFilePath finds no place: the variables it needs are not set.
extern const char* const RECOVERY_LOCATION_MISSING;

// Makes the recovery file's directory, just created, the operator's own;
// nothing when that fails (the file is written all the same).
void KeepDirectoryPrivate(const std::filesystem::path& directory);

}  // namespace spectro
