// The presentation trace that benchmarks read: one line per present.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/sdl/sdl_internal.h"

namespace spectro::sdl {
namespace {

constexpr mode_t kTraceFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::string_view kTraceWord = "present ";

int traceFile = -1;

}  // namespace

void OpenPresentTrace() {
  ClosePresentTrace();
  const char* path = std::getenv("SPECTRO_TRACE_FILE");
  if (path == nullptr || *path == '\0') return;
  traceFile = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kTraceFileMode);
}

void ClosePresentTrace() {
  if (traceFile >= 0) ::close(traceFile);
  traceFile = -1;
}

void TracePresent() {
  if (traceFile < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t nanoseconds =
      std::int64_t{now.tv_sec} * kNanosecondsPerSecond + std::int64_t{now.tv_nsec};
  std::array<char, 40> line{};
  char* end = std::copy(kTraceWord.begin(), kTraceWord.end(), line.begin());
  end = std::to_chars(end, line.end() - 1, nanoseconds).ptr;
  *end++ = '\n';
  // One write per line, so each line is whole in the file at once; a failed
  // write only loses a line of the trace.
  [[maybe_unused]] const ssize_t written =
      ::write(traceFile, line.data(), static_cast<std::size_t>(end - line.data()));
}

}  // namespace spectro::sdl
