// Throughput of the receive byte logic on one core, in each acquisition mode.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "port/receive_logic.h"
#include "state/acquisition_state.h"

namespace {

using namespace spectro;

std::array<std::uint8_t, 4096> PseudoRandomBytes() {
  std::array<std::uint8_t, 4096> bytes{};
  std::uint32_t x = 1;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
    if (b == 0xFF) b = 0xFE;  // keep read-out words clear of the terminator
  }
  return bytes;
}

void Run(benchmark::State& state, bool live, bool readout) {
  ZeroProgramState();
  SetStartupValues();
  acquiring = live;
  readoutMode = readout;
  const auto bytes = PseudoRandomBytes();
  std::size_t i = 0;
  for (auto _ : state) {
    ProcessReceivedByte(0x61, bytes[i++ & (bytes.size() - 1)]);
    if (readout && readoutIndex == READOUT_INDEX_LIMIT) readoutIndex = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LiveCounting(benchmark::State& state) { Run(state, true, false); }
void BM_ReadoutWords(benchmark::State& state) { Run(state, true, true); }
void BM_Idle(benchmark::State& state) { Run(state, false, false); }

BENCHMARK(BM_LiveCounting);
BENCHMARK(BM_ReadoutWords);
BENCHMARK(BM_Idle);

}  // namespace
