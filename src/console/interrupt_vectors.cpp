#include <array>

#include "console/console.h"

namespace spectro {
namespace {

std::array<InterruptHandler, 256> vectors{};

}  // namespace

InterruptHandler GetInterruptVector(int number) {
  return vectors[static_cast<std::size_t>(number & 0xFF)];
}

void SetInterruptVector(int number, InterruptHandler handler) {
  vectors[static_cast<std::size_t>(number & 0xFF)] = handler;
}

}  // namespace spectro
