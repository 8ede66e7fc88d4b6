#include <array>
#include <atomic>

#include "console/console.h"

namespace spectro {
namespace {

// Atomic: the serial reader thread looks up the port's handler for every byte.
std::array<std::atomic<InterruptHandler>, 256> vectors{};

}  // namespace

InterruptHandler GetInterruptVector(int number) {
  return vectors[static_cast<std::size_t>(number & 0xFF)].load();
}

void SetInterruptVector(int number, InterruptHandler handler) {
  vectors[static_cast<std::size_t>(number & 0xFF)].store(handler);
}

}  // namespace spectro
