// Writing the tool's output files the safe way (files/file_replacement.h):
// the new content goes into a new file beside the target, is flushed and only
// then renamed over it, so that a failure leaves no half-written file and the
// old file as it was. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace spectro::tool {

// Whether `path` can be written, as far as can be told without writing: its
// directory exists and may be written, and an existing file of that name is a
// regular file that may be written. False with "PATH: why" in `error`.
bool CheckOutput(const std::filesystem::path& path, std::string& error);

// Writes `bytes` as the whole new content of `path`. False with "PATH: why"
// in `error`; the file is then as it was (or still absent).
bool WriteOutput(const std::filesystem::path& path, std::string_view bytes, std::string& error);

}  // namespace spectro::tool
