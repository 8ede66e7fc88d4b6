// The exit codes of spectro_tool.
#pragma once

namespace spectro::tool {

inline constexpr int EXIT_CODE_SUCCESS = 0;
// A file is missing, cannot be read, is not a spectrum file or cannot be written.
inline constexpr int EXIT_CODE_DATA_ERROR = 1;
// The command line: an unknown command, option or extension, a missing
// argument or a value out of range.
inline constexpr int EXIT_CODE_USAGE_ERROR = 2;

}  // namespace spectro::tool
