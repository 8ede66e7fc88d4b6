// PrintScreen's file: a new picture saved beside the others without ever
// taking another's name or replacing a file, also when several programs save
// into one directory in the same second. Declared here for both windowed
// bindings, each of which implements it with its platform's calls
// (sdl/picture_file.cpp on Linux, win32/win32_picture_file.cpp on Windows).
// Any thread; one call at a time per picture.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace spectro {

// Saves `bytes` in `directory` as a new picture of `when`'s second: written
// whole under a hidden name of its own (.screen-PID-N.part, created only when
// no file has that name), then given the first free name of that second
// (screen-YYYYMMDD-HHMMSS.png, -2, -3, ...; NameNewPicture) in one step that
// fails when the name exists: on Linux renameat2 with RENAME_NOREPLACE (a hard
// link where the file system has no such rename), on Windows MoveFileExW
// without MOVEFILE_REPLACE_EXISTING. The name given, or nothing, with `error`
// saying why; then nothing is left behind.
std::optional<std::string> SaveNewPicture(const std::filesystem::path& directory,
                                          std::string_view bytes, const std::tm& when,
                                          std::string& error);

}  // namespace spectro
