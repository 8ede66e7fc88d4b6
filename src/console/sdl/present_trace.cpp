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
#include <initializer_list>
#include <string_view>

#include "console/framebuffer.h"
#include "console/sdl/sdl_internal.h"
#include "state/instrumentation.h"

namespace spectro::sdl {
namespace {

constexpr mode_t kTraceFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::string_view kPresentWord = "present";
constexpr std::string_view kKeyWord = "key";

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

namespace {

void WriteTraceLine(std::string_view word, std::initializer_list<std::int64_t> numbers) {
  if (traceFile < 0) return;
  std::array<char, 96> line{};
  char* end = std::copy(word.begin(), word.end(), line.begin());
  for (const std::int64_t number : numbers) {
    *end++ = ' ';
    end = std::to_chars(end, line.end() - 1, number).ptr;
  }
  *end++ = '\n';
  // One write per line, so each line is whole in the file at once; a failed
  // write only loses a line of the trace.
  [[maybe_unused]] const ssize_t written =
      ::write(traceFile, line.data(), static_cast<std::size_t>(end - line.data()));
}

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * kNanosecondsPerSecond + std::int64_t{now.tv_nsec};
}

}  // namespace

void TracePresent(std::uint64_t keysRead) {
  WriteTraceLine(kPresentWord, {MonotonicNanoseconds(), static_cast<std::int64_t>(keysRead),
                                static_cast<std::int64_t>(framebufferStamp)});
}

void TraceKey() { WriteTraceLine(kKeyWord, {MonotonicNanoseconds()}); }

}  // namespace spectro::sdl
