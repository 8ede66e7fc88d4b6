#include "e2e/live_session.h"

namespace spectro::test {

std::vector<std::string> LiveSession::WithDevice(std::vector<std::string> env,
                                                 const std::string& device) {
  std::string setting = "SPECTRO_DEVICE=";
  setting += device;
  env.push_back(std::move(setting));
  return env;
}

LiveSession::LiveSession(const std::vector<std::string>& simOptions,
                         const std::vector<std::string>& programEnv, const std::string& program)
    : sim_(simOptions), window_(WithDevice(programEnv, sim_.path()), program) {}

LiveSession::~LiveSession() {
  Stop(program());
  sim_.Stop();
}

}  // namespace spectro::test
