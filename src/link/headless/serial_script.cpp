#include "link/headless/serial_script.h"

#include <cstdio>

#include <deque>
#include "console/framebuffer.h"

namespace spectro {
namespace headless {
namespace {

struct ScriptedByte {
  Millis atMs;
  std::uint8_t lineStatus;
  std::uint8_t data;
};

struct SerialScript {
  std::deque<ScriptedByte> incoming;
  std::vector<SentSerialByte> sent;
  bool open = false;
  bool failOpen = false;
  std::string failReason;
  bool failWrites = false;
  LineSettings line;
};

SerialScript script;

// Delivers the bytes due by `now`, in order, for as long as the port takes them.
void DeliverDue(Millis now) {
  while (script.open && !script.incoming.empty() && script.incoming.front().atMs <= now) {
    const ScriptedByte& next = script.incoming.front();
    if (!DeliverReceivedByte(next.lineStatus, next.data)) return;
    script.incoming.pop_front();
  }
}

}  // namespace

void ResetSerialScript() {
  if (script.open) SetTimeAdvanceHook(nullptr);
  script = SerialScript{};
}

void ScheduleSerialByte(Millis atMs, std::uint8_t data, std::uint8_t lineStatus) {
  script.incoming.push_back({atMs, lineStatus, data});
}

void ScheduleSerialBytes(Millis atMs, std::span<const std::uint8_t> bytes, Millis spacingMs,
                         std::uint8_t lineStatus) {
  for (const std::uint8_t b : bytes) {
    ScheduleSerialByte(atMs, b, lineStatus);
    atMs += spacingMs;
  }
}

void FailSerialOpen(std::string reason) {
  script.failOpen = true;
  script.failReason = std::move(reason);
}

void FailSerialWrites(bool fail) { script.failWrites = fail; }

std::size_t PendingSerialBytes() { return script.incoming.size(); }

const std::vector<SentSerialByte>& SentSerialBytes() { return script.sent; }

bool SerialScriptOpen() { return script.open; }

LineSettings SerialScriptLine() { return script.line; }

}  // namespace headless

using headless::script;

bool OpenSerialDevice(const LineSettings& line) {
  script.line = line;
  if (script.failOpen) {
    std::fprintf(stderr, "cannot open serial device (script): %s\n", script.failReason.c_str());
    return false;
  }
  script.open = true;
  headless::SetTimeAdvanceHook(headless::DeliverDue);
  return true;
}

bool WriteSerialDevice(std::uint8_t value) {
  if (!script.open || script.failWrites) return false;
  script.sent.push_back({headless::NowMs(), value, drawCounts.Total()});
  return true;
}

void CloseSerialDevice() {
  if (!script.open) return;
  script.open = false;
  headless::SetTimeAdvanceHook(nullptr);
}

void ResetSerialDevice() { headless::ResetSerialScript(); }

}  // namespace spectro
