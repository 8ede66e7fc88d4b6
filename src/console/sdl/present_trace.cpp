// The presentation trace that benchmarks read (console/window/trace_line.h),
// times from CLOCK_MONOTONIC.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "console/framebuffer.h"
#include "console/sdl/sdl_internal.h"
#include "console/window/trace_line.h"
#include "state/instrumentation.h"

namespace spectro::sdl {
namespace {

constexpr mode_t kTraceFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Written by the main thread at open and close; the audio thread writes its
// line through it too.
std::atomic<int> traceFile{-1};

void WriteTraceLine(std::string_view word, std::initializer_list<std::int64_t> numbers) {
  const int file = traceFile.load();
  if (file < 0) return;
  const TraceLine line = FormatTraceLine(word, numbers);
  // One write per line, so each line is whole in the file at once; a failed
  // write only loses a line of the trace.
  [[maybe_unused]] const ssize_t written = ::write(file, line.text.data(), line.length);
}

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * kNanosecondsPerSecond + std::int64_t{now.tv_nsec};
}

}  // namespace

void OpenPresentTrace() {
  ClosePresentTrace();
  const char* path = std::getenv("SPECTRO_TRACE_FILE");
  if (path == nullptr || *path == '\0') return;
  traceFile = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kTraceFileMode);
}

void ClosePresentTrace() {
  const int file = traceFile.exchange(-1);
  if (file >= 0) ::close(file);
}

void TracePresent(std::uint64_t keysRead, std::uint64_t pixels) {
  WriteTraceLine(TRACE_PRESENT,
                 {MonotonicNanoseconds(), static_cast<std::int64_t>(keysRead),
                  static_cast<std::int64_t>(framebufferStamp), static_cast<std::int64_t>(pixels)});
}

void TraceKey() { WriteTraceLine(TRACE_KEY, {MonotonicNanoseconds()}); }

void TraceTone() { WriteTraceLine(TRACE_TONE, {MonotonicNanoseconds()}); }

}  // namespace spectro::sdl
