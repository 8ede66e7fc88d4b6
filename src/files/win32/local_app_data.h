// The user's local application data folder on Windows, where the program
// keeps its own files (the recovery file, the live snapshots). Any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace spectro::win32 {

// %LOCALAPPDATA%, read as UTF-16; none when it is not set or not absolute.
std::optional<std::filesystem::path> LocalAppDataFolder();

}  // namespace spectro::win32
