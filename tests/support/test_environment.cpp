#include "support/test_environment.h"

#include <stdlib.h>

#include <cstdlib>
#include <utility>

namespace spectro::test {

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  return _putenv_s(name.c_str(), value.c_str()) == 0;
#else
  return setenv(name.c_str(), value.c_str(), 1) == 0;
#endif
}

ScopedVariable::ScopedVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  const char* before = std::getenv(name_.c_str());
  if (before != nullptr) saved_ = before;
  SetEnvironmentVariable(name_, value);
}

ScopedVariable::~ScopedVariable() { SetEnvironmentVariable(name_, saved_); }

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
