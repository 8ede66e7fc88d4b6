#include "support/test_environment.h"

#include <stdlib.h>

namespace spectro::test {

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  return _putenv_s(name.c_str(), value.c_str()) == 0;
#else
  return setenv(name.c_str(), value.c_str(), 1) == 0;
#endif
}

const char* RecoveryBaseVariable() {
#ifdef _WIN32
  return "LOCALAPPDATA";
#else
  return "XDG_STATE_HOME";
#endif
}

const char* LiveSnapshotBaseVariable() {
#ifdef _WIN32
  return "LOCALAPPDATA";
#else
  return "XDG_RUNTIME_DIR";
#endif
}

}  // namespace spectro::test
