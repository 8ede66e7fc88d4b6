// Fuzz target for the live snapshot's reader, which takes a file any program
// may have written: any bytes are refused or read within bounds, and what is
// read writes back as the same bytes (but for what followed the device's
// name after its end, which is not part of it) and reads again the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "files/live_snapshot.h"
#include "support/fuzz_require.h"

namespace {

using namespace spectro;

constexpr std::size_t kDeviceAt = 56;

using spectro::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  LiveSnapshot snapshot;
  std::string problem;
  if (!DecodeLiveSnapshot(bytes, snapshot, problem)) {
    Require(problem.starts_with("not a live snapshot: "), "a refusal says why");
    return 0;
  }
  Require(size == LIVE_SNAPSHOT_BYTES, "only a snapshot's size is read");
  const LiveSnapshotBytes written = EncodeLiveSnapshot(snapshot);
  const std::size_t nameEnd = kDeviceAt + SnapshotDevice(snapshot).size();
  for (std::size_t i = 0; i < LIVE_SNAPSHOT_BYTES; ++i) {
    const bool pastTheName = i > nameEnd && i < kDeviceAt + LIVE_SNAPSHOT_DEVICE_BYTES;
    Require(written[i] == (pastTheName ? 0 : data[i]), "what was read writes back");
  }
  LiveSnapshot again;
  Require(DecodeLiveSnapshot(written, again, problem) && again == snapshot,
          "what was written reads again");
  return 0;
}
