// Requests from inside the virtual machine to the lane runner on the host
// (run_lane.py), through the writable share named by SPECTRO_VM_SHARE: start,
// signal or stop the instrument simulator on a port's socket, join two ports
// with a null-modem cable, or pass a command to QEMU's monitor (QMP). Any
// thread; each request waits for its answer. Real time.
#pragma once

#include <string>
#include <vector>

namespace spectro::test {

// The share, the same path on the host and in the guest; throws when the test
// does not run in the virtual machine.
std::string VmShare();

// Sends the request's words and waits for the answer; gives what the runner
// answered, and throws with the runner's reason when it failed or did not
// answer in time.
std::string HostRequest(const std::vector<std::string>& words);

// One QMP command without arguments beyond `arguments` (a JSON object's text).
std::string Qmp(const std::string& command, const std::string& arguments = "{}");

}  // namespace spectro::test
