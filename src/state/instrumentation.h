// Counts kept for tests and benchmarks; the program's logic never reads them.
//
// Threads: `bytesDelivered` is counted on the receive thread and may be read
// anywhere; the others belong to the main thread. Each is zero at load and
// back to zero when the part that keeps it is reset.
#pragma once

#include <atomic>
#include <cstdint>

namespace spectro {

// Bytes the port model has delivered to the receive handler.
extern std::atomic<std::uint64_t> bytesDelivered;

// Every FillBox, DrawLine and DrawText adds one, whether or not it painted a pixel.
struct DrawCounts {
  std::uint64_t fills = 0;
  std::uint64_t lines = 0;
  std::uint64_t texts = 0;
  std::uint64_t Total() const { return fills + lines + texts; }
};
extern DrawCounts drawCounts;

// What the picture shows, for measuring how soon a received byte reaches the
// screen: the acquisition monitor sets it to `bytesDelivered` before each
// redraw of the plot; the SDL binding's trace reports it with each present.
extern std::uint64_t framebufferStamp;

}  // namespace spectro
