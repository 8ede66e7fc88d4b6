// The key loop: reads one key at a time and runs the operation bound to it.
// Main thread only; it never returns (Shutdown unwinds out of it).
#pragma once

#include <cstdint>

namespace spectro {

[[noreturn]] void RunKeyLoop();

// The operation bound to an extended key's scan code; unbound codes do nothing.
void RunExtendedKey(std::uint8_t scanCode);

}  // namespace spectro
