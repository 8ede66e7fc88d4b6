// The instrument simulator on the host side of one of the virtual machine's
// ports, started and stopped through the lane runner (host_requests.h). Its
// output is read from the share as it writes it. Real time: tests wait for
// conditions.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace spectro::test {

// The ports of the virtual machine: the runner's name and the device inside
// the guest (only ever opened there; vm_tests skips anywhere else).
struct VmPort {
  const char* name;
  const char* device;
};
inline constexpr VmPort VM_COM1{"com1", "/dev/ttyS0"};
inline constexpr VmPort VM_COM2{"com2", "/dev/ttyS1"};
inline constexpr VmPort VM_USB{"usb", "/dev/ttyUSB0"};

class HostSim {
 public:
  // Starts the simulator on `port` with `options` (file names in the share
  // mean the same to it); throws when it does not start.
  HostSim(const VmPort& port, const std::vector<std::string>& options);
  ~HostSim();
  HostSim(const HostSim&) = delete;
  HostSim& operator=(const HostSim&) = delete;

  // Waits until a line of its output equals `line`.
  bool WaitForLine(std::string_view line, std::chrono::milliseconds timeout);
  // How many lines of its output so far equal `line`.
  std::size_t CountLines(std::string_view line);
  // Its output after the first line, as written so far.
  std::string Output();
  // "USR1", "TERM", ...
  void Signal(const std::string& name);
  // SIGTERM and wait; its output up to the end stays readable.
  void Stop();

 private:
  std::string port_;
  bool running_ = true;
};

}  // namespace spectro::test
