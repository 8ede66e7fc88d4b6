// The project's version, as the build sets it.
#pragma once

namespace spectro::tool {

const char* ToolVersion();

}  // namespace spectro::tool
