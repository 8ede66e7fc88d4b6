#include "vm/host_sim.h"

#include <fstream>
#include <sstream>

#include "support/process.h"
#include "vm/host_requests.h"

namespace spectro::test {

HostSim::HostSim(const VmPort& port, const std::vector<std::string>& options) : port_(port.name) {
  std::vector<std::string> words{"sim-start", port_};
  words.insert(words.end(), options.begin(), options.end());
  HostRequest(words);
}

HostSim::~HostSim() {
  try {
    Stop();
  } catch (...) {  // the runner has gone: nothing is left to stop
  }
}

std::string HostSim::Output() {
  std::ifstream in(VmShare() + "/sim-" + port_ + ".out");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::size_t end = all.find('\n');
  return end == std::string::npos ? std::string() : all.substr(end + 1);
}

std::size_t HostSim::CountLines(std::string_view line) {
  return spectro::test::CountLines(Output(), line);
}

bool HostSim::WaitForLine(std::string_view line, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return CountLines(line) > 0; }, timeout);
}

void HostSim::Signal(const std::string& name) { HostRequest({"sim-signal", port_, name}); }

void HostSim::Stop() {
  if (!running_) return;
  running_ = false;
  HostRequest({"sim-stop", port_});
}

}  // namespace spectro::test
