// The presentation trace that benchmarks read (console/window/trace_line.h),
// times from the performance counter in nanoseconds (under Wine that is
// CLOCK_MONOTONIC_RAW).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "console/framebuffer.h"
#include "console/win32/win32_internal.h"
#include "console/window/trace_line.h"
#include "state/instrumentation.h"

namespace spectro::win32 {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr DWORD kTracePathLength = 1024;

// Written by the main thread at open and close.
std::atomic<HANDLE> traceFile{INVALID_HANDLE_VALUE};

void WriteTraceLine(std::string_view word, std::initializer_list<std::int64_t> numbers) {
  const HANDLE file = traceFile.load();
  if (file == INVALID_HANDLE_VALUE) return;
  const TraceLine line = FormatTraceLine(word, numbers);
  // One write per line, appended whole; a failed write only loses a line.
  DWORD written = 0;
  WriteFile(file, line.text.data(), static_cast<DWORD>(line.length), &written, nullptr);
}

std::int64_t CounterNanoseconds() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&counter) ||
      frequency.QuadPart <= 0) {
    return 0;
  }
  // In two parts, so that the product never overflows.
  return counter.QuadPart / frequency.QuadPart * kNanosecondsPerSecond +
         counter.QuadPart % frequency.QuadPart * kNanosecondsPerSecond / frequency.QuadPart;
}

}  // namespace

void OpenPresentTrace() {
  ClosePresentTrace();
  wchar_t path[kTracePathLength];
  const DWORD length = GetEnvironmentVariableW(L"SPECTRO_TRACE_FILE", path, kTracePathLength);
  if (length == 0 || length >= kTracePathLength) return;
  traceFile = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void ClosePresentTrace() {
  const HANDLE file = traceFile.exchange(INVALID_HANDLE_VALUE);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

void TracePresent(std::uint64_t keysRead, std::uint64_t pixels) {
  WriteTraceLine(TRACE_PRESENT,
                 {CounterNanoseconds(), static_cast<std::int64_t>(keysRead),
                  static_cast<std::int64_t>(framebufferStamp), static_cast<std::int64_t>(pixels)});
}

void TraceKey() { WriteTraceLine(TRACE_KEY, {CounterNanoseconds()}); }

void TraceTone() { WriteTraceLine(TRACE_TONE, {CounterNanoseconds()}); }

}  // namespace spectro::win32
