#include "vm/vm_fixture.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "screen/layout.h"
#include "state/text_format.h"
#include "support/process.h"
#include "support/program_harness.h"

namespace spectro::test {

namespace {

// The programs run on their default devices here, which on any other machine
// would be its own serial ports (its console, for one): only in the guest.
bool InTheVirtualMachine() {
  std::ifstream in("/proc/cmdline");
  std::string line;
  std::getline(in, line);
  return std::getenv("SPECTRO_VM_SHARE") != nullptr &&
         line.find("spectro.share=") != std::string::npos;
}

}  // namespace

void VmTest::SetUp() {
  if (!InTheVirtualMachine()) GTEST_SKIP() << "only inside the virtual machine (run_lane.py)";
  LoadProgram();
  ASSERT_EQ(RunLoadedProgram(), STOPPED_BY_SCRIPT);
}

void ExpectBatchCounted(ProgramWindow& window, HostSim& sim, int events, std::size_t batch,
                        int sum) {
  const std::string line = "events sent: " + std::to_string(events);
  ASSERT_TRUE(WaitFor([&] { return sim.CountLines(line) >= batch; }, VM_PATIENCE)) << sim.Output();
  ASSERT_TRUE(window.WaitForText(sumField, LabelledNumber("Sum=", sum, 8), VM_PATIENCE));
}

void StartAndRelease(ProgramWindow& window, HostSim& sim, int events, std::size_t batch) {
  window.Keys({"F3"});
  window.Type("0");
  window.Keys({"Return"});
  ASSERT_TRUE(window.WaitForText(messageLine, "Press F3 to stop", VM_PATIENCE));
  ASSERT_TRUE(window.WaitForScreen(
      [](const RgbImage& screen) {
        return !PanelShows(screen, exposField, LabelledNumber("Expos=", 0, 6));
      },
      VM_PATIENCE));
  sim.Signal("USR1");
  ExpectBatchCounted(window, sim, events, batch, events);
}

}  // namespace spectro::test
