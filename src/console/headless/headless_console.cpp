#include "console/headless/headless_console.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>

#include "console/console.h"

namespace spectro {
namespace headless {
namespace {

struct ScriptedKey {
  Millis atMs;
  std::uint8_t code;
};

struct ConsoleState {
  Millis now = 0;
  Millis pollStep = 1;
  Millis timeLimit = 0;  // 0 = none
  Millis idleLimit = 60000;
  Millis lastKeyRead = 0;
  int secondsAtStart = 0;
  std::deque<ScriptedKey> keys;  // in the order the program reads them
  std::vector<ToneRecord> tones;
  bool graphicsOpen = false;
  int graphicsResult = 0;
  std::string graphicsError;
  std::function<void(Millis)> timeAdvanceHook;
  std::function<void()> keySource;
  std::function<void(Millis)> timeObserver;
  std::optional<Millis> stallAt;
  Millis stallLength = 0;
  Millis stallEnded = 0;
  QuitHandler quitHandler = nullptr;
  ReleaseHandler releaseHandler = nullptr;
  std::optional<Millis> quitAt;
  QuitCause quitCause = QuitCause::Signal;
  bool sessionEnds = false;  // the request at quitAt is a session's end
  bool processEnds = false;  // and the process ends once it is answered
  int frozen = 0;            // FrozenTime objects alive
};

ConsoleState state;
// News of WakeMainFlow since the last WaitForNews returned; a device's reader
// thread may bring it.
std::atomic<bool> news{false};

void NotifyAdvance() {
  if (state.timeAdvanceHook) state.timeAdvanceHook(state.now);
  if (state.timeObserver) state.timeObserver(state.now);
}

void AdvanceTo(Millis target) {
  if (target <= state.now) return;
  if (state.stallAt && *state.stallAt <= target) {
    target = std::max(target, *state.stallAt + state.stallLength);
    state.stallEnded = *state.stallAt + state.stallLength;
    state.stallAt.reset();
  }
  if (state.timeLimit != 0 && target > state.timeLimit) {
    state.now = state.timeLimit;
    NotifyAdvance();
    throw Stopped{state.now};
  }
  state.now = target;
  NotifyAdvance();
}

bool KeyDue() { return !state.keys.empty() && state.keys.front().atMs <= state.now; }

// Lets a test that plays the operator schedule the next key.
void AskKeySource() {
  if (state.keys.empty() && state.keySource) state.keySource();
}

// The answer to a request that is due; does not return when there is one.
// A session's end runs the release steps first, as a platform that may end
// the process right after its answer needs them.
void AnswerQuitRequest() {
  if (!state.quitAt || *state.quitAt > state.now || state.quitHandler == nullptr) return;
  state.quitAt.reset();
  if (state.sessionEnds) {
    state.sessionEnds = false;
    if (state.releaseHandler != nullptr) state.releaseHandler();
    if (state.processEnds) throw Stopped{state.now};
  }
  state.quitHandler(state.quitCause);
}

// Advances to `target`, or only as far as a request to end that comes first,
// and answers that.
void AdvanceAnswering(Millis target) {
  if (state.quitAt && state.quitHandler != nullptr) target = std::min(target, *state.quitAt);
  AdvanceTo(target);
  AnswerQuitRequest();
}

}  // namespace

void ResetConsole() {
  state = ConsoleState{};
  news = false;
}

void ScheduleKey(Millis atMs, std::uint8_t code) { state.keys.push_back({atMs, code}); }

void ScheduleText(Millis atMs, std::string_view text, Millis spacingMs) {
  for (char c : text) {
    ScheduleKey(atMs, static_cast<std::uint8_t>(c));
    atMs += spacingMs;
  }
}

void ScheduleExtendedKey(Millis atMs, std::uint8_t scanCode) {
  ScheduleKey(atMs, KEY_EXTENDED);
  ScheduleKey(atMs, scanCode);
}

void FailGraphics(int result, std::string text) {
  state.graphicsResult = result;
  state.graphicsError = std::move(text);
}

void SetPollStepMs(Millis stepMs) { state.pollStep = stepMs; }
void SetTimeLimitMs(Millis limitMs) { state.timeLimit = limitMs; }
void SetIdleLimitMs(Millis limitMs) { state.idleLimit = limitMs; }
void SetClockSecondsAtStart(int seconds) { state.secondsAtStart = seconds; }
void ScheduleQuitRequest(Millis atMs, QuitCause cause) {
  state.quitAt = atMs;
  state.quitCause = cause;
  state.sessionEnds = false;
}

void ScheduleSessionEnd(Millis atMs, bool processEnds) {
  ScheduleQuitRequest(atMs, QuitCause::Signal);
  state.sessionEnds = true;
  state.processEnds = processEnds;
}

void SetTimeAdvanceHook(std::function<void(Millis)> hook) {
  state.timeAdvanceHook = std::move(hook);
}

void SetKeySource(std::function<void()> source) { state.keySource = std::move(source); }

void SetTimeObserver(std::function<void(Millis)> observer) {
  state.timeObserver = std::move(observer);
}

void ScheduleStall(Millis atMs, Millis lengthMs) {
  state.stallAt = atMs;
  state.stallLength = lengthMs;
}

Millis StallEndedAtMs() { return state.stallEnded; }

FrozenTime::FrozenTime() { ++state.frozen; }
FrozenTime::~FrozenTime() { --state.frozen; }

Millis NowMs() { return state.now; }
bool GraphicsOpen() { return state.graphicsOpen; }
const std::vector<ToneRecord>& Tones() { return state.tones; }
std::size_t PendingKeys() { return state.keys.size(); }

}  // namespace headless

using headless::state;

int StartGraphics() {
  state.graphicsOpen = state.graphicsResult == 0;
  if (state.graphicsOpen) headless::AnswerQuitRequest();
  return state.graphicsResult;
}

void SetQuitHandler(QuitHandler handler) { state.quitHandler = handler; }

void SetReleaseHandler(ReleaseHandler handler) { state.releaseHandler = handler; }

void CloseGraphics() { state.graphicsOpen = false; }

std::string GraphicsErrorText(int /*result*/) { return state.graphicsError; }

void ShowChanges() {}  // the framebuffer is the screen here

bool KeyWaiting() {
  headless::AnswerQuitRequest();
  headless::AskKeySource();
  if (headless::KeyDue()) return true;
  if (state.keys.empty() && !state.quitAt && state.now - state.lastKeyRead >= state.idleLimit) {
    throw headless::Stopped{state.now};
  }
  headless::AdvanceAnswering(state.now + state.pollStep);
  return headless::KeyDue();
}

void WaitForNews(std::uint64_t deadlineMs, std::uint64_t frameDeadlineMs) {
  // No frames here: both deadlines are met at their time.
  deadlineMs = std::min(deadlineMs, frameDeadlineMs);
  for (;;) {
    headless::AnswerQuitRequest();
    headless::AskKeySource();
    if (headless::KeyDue() || headless::news || state.now >= deadlineMs) break;
    if (state.keys.empty() && !state.quitAt && state.now - state.lastKeyRead >= state.idleLimit) {
      throw headless::Stopped{state.now};
    }
    headless::AdvanceAnswering(state.now + state.pollStep);
  }
  headless::news = false;
}

void WakeMainFlow() noexcept { headless::news = true; }

std::uint8_t ReadKeyCode() {
  headless::AnswerQuitRequest();
  headless::AskKeySource();
  if (state.keys.empty()) {
    if (state.quitAt && state.quitHandler != nullptr) headless::AdvanceAnswering(*state.quitAt);
    throw headless::Stopped{state.now};
  }
  headless::AdvanceAnswering(state.keys.front().atMs);
  const std::uint8_t code = state.keys.front().code;
  state.keys.pop_front();
  state.lastKeyRead = state.now;
  return code;
}

void ToneOn(int hertz) {
  if (state.frozen == 0) state.tones.push_back({state.now, hertz, 0});
}

void ToneOff() {
  if (state.frozen == 0 && !state.tones.empty() && state.tones.back().lengthMs == 0) {
    state.tones.back().lengthMs = state.now - state.tones.back().startMs;
  }
}

void Pause(int milliseconds) {
  if (state.frozen != 0) return;
  headless::AnswerQuitRequest();
  headless::AdvanceAnswering(state.now + static_cast<headless::Millis>(milliseconds));
}

std::uint64_t MonotonicMilliseconds() { return state.now; }

std::int64_t WallClockMilliseconds() {
  constexpr std::int64_t kMillisPerSecond = 1000;
  return headless::WALL_CLOCK_AT_START_MS + state.secondsAtStart * kMillisPerSecond +
         static_cast<std::int64_t>(state.now);
}

int ClockSeconds() {
  headless::AdvanceTo(state.now + state.pollStep);
  return static_cast<int>((static_cast<headless::Millis>(state.secondsAtStart) + state.now / 1000) %
                          60);
}

}  // namespace spectro
