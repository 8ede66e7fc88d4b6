// A test of the real programs inside the virtual machine: the panels' places
// and colours from a headless start-up, for reading the screen, and a scratch
// directory in the share (TMPDIR there), whose files the host's simulator
// reads and writes under the same names. Real time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/program_window.h"
#include "state/short_string.h"
#include "support/scratch_directory.h"
#include "vm/host_sim.h"

namespace spectro::test {

// Waits in the emulated machine: everything in it runs a few times slower.
inline constexpr auto VM_PATIENCE = std::chrono::seconds(60);

inline const std::string SPECTRO_COM2 = SPECTRO_PROGRAM_DIR "/spectro_com2";
inline const std::string SPECTRO_COM1 = SPECTRO_PROGRAM_DIR "/spectro_com1";

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  ScratchDirectory files_{"vm"};
};

// F3 with no target, counting on (the first second counted), SIGUSR1 to the
// held simulator, until its `events` are counted on the screen's Sum.
void StartAndRelease(ProgramWindow& window, HostSim& sim, int events, std::size_t batch = 1);

// The events line of the simulator's batch `batch` (from 1) has come, and the
// Sum shows `sum`.
void ExpectBatchCounted(ProgramWindow& window, HostSim& sim, int events, std::size_t batch,
                        int sum);

}  // namespace spectro::test
