// Unpaced bytes from the instrument simulator through a pseudo-terminal, the
// tty reader, the port model and the receive interrupt into the byte logic:
// the bytes per second held with every byte counted, and the CPU time of this
// process per byte. The line itself carries 120 bytes a second.
#include <signal.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/headless/headless_console.h"
#include "port/port_io.h"
#include "port/serial_port.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"
#include "support/process.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"

namespace {

using namespace spectro;

constexpr double kLineBytesPerSecond = 120.0;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void SimulatorToByteLogic(benchmark::State& state) {
  const auto events = static_cast<std::uint64_t>(state.range(0));
  test::ScratchDirectory dir;
  const std::string histogram = dir.File("histogram");
  double cpu = 0.0;
  double wallSeconds = 0.0;
  std::uint64_t lost = 0;
  std::uint64_t bytes = 0;

  for (auto _ : state) {
    ZeroProgramState();
    headless::ResetConsole();
    ResetSerialPort();
    test::SimProcess sim({"--hold", "--unpaced", "--events", std::to_string(events), "--seed",
                          std::to_string(state.iterations() + 1), "--histogram", histogram});
    setenv("SPECTRO_DEVICE", sim.path().c_str(), 1);
    OpenSerialPort();
    acquiring = true;

    const double cpuStart = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    sim.Signal(SIGUSR1);
    const bool all =
        test::WaitFor([&] { return bytesDelivered.load() >= events; }, std::chrono::seconds(120));
    const auto wall = std::chrono::steady_clock::now() - start;
    cpu += ProcessCpuSeconds() - cpuStart;
    wallSeconds += std::chrono::duration<double>(wall).count();
    state.SetIterationTime(std::chrono::duration<double>(wall).count());

    sim.WaitForLine("events sent: " + std::to_string(events), std::chrono::seconds(10));
    const auto sent = test::ReadHistogram(histogram);
    std::uint64_t counted = 0;
    for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c) {
      const std::uint64_t expected = sent ? (*sent)[c] : 0;
      const std::uint64_t got = spectrum[c].load();
      counted += got;
      lost += expected > got ? expected - got : 0;
    }
    if (!all || !sent || counted != events || lineError) {
      state.SkipWithError("bytes were lost or damaged on the way");
      break;
    }
    bytes += events;
    CloseSerialPort();
    unsetenv("SPECTRO_DEVICE");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  const double perSecond = wallSeconds > 0.0 ? static_cast<double>(bytes) / wallSeconds : 0.0;
  state.counters["bytes_per_s"] = perSecond;
  state.counters["line_rate_multiple"] = perSecond / kLineBytesPerSecond;
  state.counters["cpu_ns_per_byte"] = bytes != 0 ? cpu * 1e9 / static_cast<double>(bytes) : 0.0;
  state.counters["lost_bytes"] = static_cast<double>(lost);
}

BENCHMARK(SimulatorToByteLogic)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
