#include "e2e/live_session.h"

#include "screen/layout.h"
#include "state/text_format.h"

namespace spectro::test {

Launcher NativeLaunch(const std::string& program) {
  return [program](const XServer& /*x*/, const std::string& line) {
    return Launch{{program}, {"SPECTRO_DEVICE=" + line}};
  };
}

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

LiveSession::LiveSession(const std::vector<std::string>& simOptions, const Launcher& launcher,
                         const std::string& windowName)
    : sim_(simOptions),
      window_(windowName, [&](const XServer& x) { return launcher(x, sim_.path()); }) {}

bool LiveSession::StartCountingWithoutTarget() {
  Keys({"F3"});
  Type("0");
  Keys({"Return"});
  return WaitForText(messageLine, "Press F3 to stop") && WaitForScreen([](const RgbImage& screen) {
           return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
         });
}

LiveSession::~LiveSession() {
  Stop(program());
  sim_.Stop();
}

}  // namespace spectro::test
