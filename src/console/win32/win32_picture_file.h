// PrintScreen's file on Windows: a new picture saved beside the others without
// ever taking another's name or replacing a file, also when several programs
// save into one folder in the same second. Any thread; one call at a time per
// picture.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace spectro::win32 {

// Saves `bytes` in `folder` as a new picture of `when`'s second: written whole
// under a name of its own (.screen-PID-N.part, created with CREATE_NEW), then
// moved to the first free name of that second (screen-YYYYMMDD-HHMMSS.png,
// -2, -3, ...) with MoveFileExW without MOVEFILE_REPLACE_EXISTING, which fails
// when the name exists. The name given, or nothing, with `error` saying why;
// then nothing is left behind.
std::optional<std::string> SaveNewPicture(const std::filesystem::path& folder,
                                          std::string_view bytes, const std::tm& when,
                                          std::string& error);

}  // namespace spectro::win32
