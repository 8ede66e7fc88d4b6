// What the live snapshot (live_snapshot.h) does the platform's own way: its
// folder, the folder's making and the new file's name. posix/
// ($XDG_RUNTIME_DIR/spectro) or win32/ (%LOCALAPPDATA%\spectro), chosen at
// build time. The thread that writes the snapshot.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace spectro {

// The folder; none, with the reason in `problem`, when the variable is not
// set or is no absolute path.
std::optional<std::filesystem::path> LiveSnapshotFolder(std::string& problem);

// Makes `folder` when it is missing, and only then makes it the user's own
// (on Linux 0700; the folder it is made in is the user's already). False,
// with the reason, when it cannot be made or is no directory.
bool MakeLiveSnapshotFolder(const std::filesystem::path& folder, std::string& problem);

// The number of this process, for the new file's name.
unsigned long ProcessNumber();

// The permissions of a new snapshot file (on Linux 0600; unused on Windows).
extern const mode_t LIVE_SNAPSHOT_FILE_MODE;

}  // namespace spectro
