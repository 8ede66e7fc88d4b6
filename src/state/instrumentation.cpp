#include "state/instrumentation.h"

namespace spectro {

std::atomic<std::uint64_t> bytesDelivered{0};
DrawCounts drawCounts{};
std::uint64_t framebufferStamp = 0;

}  // namespace spectro
