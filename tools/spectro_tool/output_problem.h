// The message of an output file that cannot be written: "PATH: why".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace spectro::tool {

inline std::string Problem(const std::filesystem::path& path, std::string_view why) {
  return PathText(path) + ": " + std::string(why);
}

}  // namespace spectro::tool
