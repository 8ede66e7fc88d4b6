// The file names the operator types, as paths. A typed name is the base name
// as typed followed by its extension, for instance "A:\DATA\RUN1.SPC".
//
// Mapping: backslashes separate directories. On Linux a leading drive letter
// with its colon names no drive and is dropped, and so are leading
// backslashes: every name starts in the current directory. On Windows a drive
// letter names that drive; without one, leading backslashes are dropped and
// the name starts in the current directory (file_system.h, TakeNameRoot).
// Empty, "." and ".." parts are dropped as well (none can be typed), and "/"
// separates like the backslash, so that no name reaches outside the current
// directory or the drive's directory it names. Letter case is kept.
//
// Main thread only; these functions read the file system and allocate.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace spectro {

// The path, relative to the current directory, that a save writes.
std::filesystem::path MapFileName(std::string_view name);

// The path a load reads: part by part, the exact name when an entry of that
// name exists, else the one entry of that directory whose name differs only in
// letter case (A to Z against a to z); nothing when no entry or several match.
std::optional<std::filesystem::path> FindFileForLoad(std::string_view name);

}  // namespace spectro
