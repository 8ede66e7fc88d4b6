#include "port/headless/serial_script.h"

#include <cstdio>
#include <deque>
#include <optional>

#include "console/framebuffer.h"
#include "state/instrumentation.h"

namespace spectro {
namespace headless {
namespace {

// A byte received, or the device lost or back, at a virtual time.
struct ScriptedByte {
  enum class Kind : std::uint8_t { Byte, Loss, Return };
  Millis atMs;
  std::uint8_t lineStatus;
  std::uint8_t data;
  Kind kind = Kind::Byte;
};

struct SerialScript {
  std::deque<ScriptedByte> incoming;
  std::vector<SentSerialByte> sent;
  bool open = false;
  bool failOpen = false;
  std::string failReason;
  bool failWrites = false;
  std::optional<std::size_t> failingWrite;  // the one write, counted from 0, that fails
  std::size_t writes = 0;
  bool lost = false;  // the device is gone: nothing arrives, no write succeeds
  LineSettings line;
  std::optional<std::uint8_t> answered;  // the command ScheduleSerialAnswer waits for
  std::vector<std::uint8_t> answer;
};

SerialScript script;

// Delivers the bytes due by `now`, in order, for as long as the port takes them.
void DeliverArrived(Millis now) {
  while (script.open && !script.incoming.empty() && script.incoming.front().atMs <= now) {
    const ScriptedByte& next = script.incoming.front();
    if (next.kind == ScriptedByte::Kind::Loss) {
      script.lost = true;
      ReportSerialDeviceLost();
    } else if (next.kind == ScriptedByte::Kind::Return) {
      script.lost = false;
      ReportSerialDeviceBack();
    } else if (!script.lost && !DeliverReceivedByte(next.lineStatus, next.data)) {
      return;
    }
    script.incoming.pop_front();
  }
}

// After a stall of the whole process the main flow runs on before the reader
// thread delivers what the kernel held for it: for this long the bytes wait.
constexpr Millis kReaderLagAfterStallMs = 50;

// The time advance hook.
void DeliverDue(Millis now) {
  const Millis stallEnded = StallEndedAtMs();
  if (stallEnded != 0 && now >= stallEnded && now < stallEnded + kReaderLagAfterStallMs) return;
  DeliverArrived(now);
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

void ScheduleSerialAnswer(std::uint8_t command, std::span<const std::uint8_t> bytes) {
  script.answered = command;
  script.answer.assign(bytes.begin(), bytes.end());
}

void ScheduleSerialLoss(Millis atMs) {
  script.incoming.push_back({atMs, 0, 0, ScriptedByte::Kind::Loss});
}

void ScheduleSerialReturn(Millis atMs) {
  script.incoming.push_back({atMs, 0, 0, ScriptedByte::Kind::Return});
}

void FailSerialOpen(std::string reason) {
  script.failOpen = true;
  script.failReason = std::move(reason);
}

void FailSerialWrites(bool fail) { script.failWrites = fail; }

void FailSerialWrite(std::size_t index) { script.failingWrite = index; }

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
  const std::size_t index = script.writes++;
  if (!script.open || script.lost || script.failWrites || script.failingWrite == index) {
    return false;
  }
  script.sent.push_back({headless::NowMs(), value, drawCounts.Total()});
  if (script.answered == value) {
    // Ahead of everything scheduled: it arrives now.
    const headless::Millis now = headless::NowMs();
    for (auto b = script.answer.rbegin(); b != script.answer.rend(); ++b)
      script.incoming.push_front({now, LSR_CLEAN_BYTE, *b});
    script.answered.reset();
    script.answer.clear();
    headless::DeliverDue(now);
  }
  return true;
}

// What a stall left waiting is there: the program takes it now.
void DeliverWaitingInput() {
  if (script.open) headless::DeliverArrived(headless::NowMs());
}

void CloseSerialDevice() {
  if (!script.open) return;
  script.open = false;
  headless::SetTimeAdvanceHook(nullptr);
}

void ResetSerialDevice() { headless::ResetSerialScript(); }

}  // namespace spectro
