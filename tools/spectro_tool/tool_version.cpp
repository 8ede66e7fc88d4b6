#include "spectro_tool/tool_version.h"

namespace spectro::tool {

const char* ToolVersion() { return SPECTRO_VERSION; }

}  // namespace spectro::tool
