#include "program/random_operator.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>

#include "console/console.h"
#include "port/headless/serial_script.h"
#include "program/readout.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "support/program_harness.h"
#include "support/scratch_directory.h"
#include "support/screen_check.h"
#include "support/screen_reading.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;
using headless::Millis;

// No byte comes this long before a look at the screen: the monitor has
// redrawn since, and the beeps of the messages that bytes bring are over.
constexpr Millis kQuietMs = 300;
// A look is taken only before a key that comes at least this long after the
// program looked for it, so that what the last key started has settled.
constexpr Millis kSettleMs = kQuietMs + 20;
constexpr std::uint32_t kFloodEvents = 65600;
constexpr std::size_t kMostEvents = 6000;

using Random = std::mt19937;

std::uint32_t Draw(Random& random, std::uint32_t below) {
  return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random);
}
Millis Between(Random& random, Millis low, Millis high) {
  return std::uniform_int_distribution<Millis>(low, high)(random);
}
bool Chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }

// Event values: most in a few peaks, so that bars grow past the zoom, the
// rest anywhere.
std::uint8_t EventValue(Random& random) {
  static constexpr std::array<std::uint8_t, 8> kPeaks = {0, 9, 10, 40, 41, 100, 200, 255};
  if (Chance(random, 0.7)) return kPeaks[Draw(random, kPeaks.size())];
  return static_cast<std::uint8_t>(Draw(random, 256));
}

// A whole spectrum as the instrument sends it, high byte first, then the terminator.
std::vector<std::uint8_t> AnswerBytes(std::uint32_t seed) {
  Random random(seed);
  std::vector<std::uint8_t> bytes;
  for (std::size_t word = 0; word < SPECTRUM_WORDS; ++word) {
    const auto value = static_cast<std::uint16_t>(Draw(random, word == 0 ? 1000 : 600));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  }
  bytes.insert(bytes.end(), {0xFF, 0xFF});
  return bytes;
}

constexpr std::array<std::uint8_t, 4> kLineErrors = {LSR_OVERRUN_ERROR, LSR_PARITY_ERROR,
                                                     LSR_FRAMING_ERROR, LSR_BREAK};

// The keys of the key table an operator may press, weighted by how often;
// Esc and F10, which end the program, only into prompts, which refuse them.
struct WeightedKey {
  std::uint8_t scanCode;
  std::uint32_t weight;
};
constexpr std::array<WeightedKey, 20> kKeys = {{
    {SCAN_F1, 4},    {SCAN_F2, 4},        {SCAN_F3, 14},  {SCAN_F4, 3},   {SCAN_F5, 6},
    {SCAN_F6, 3},    {SCAN_F7, 6},        {SCAN_F8, 6},   {SCAN_F9, 4},   {SCAN_LEFT, 6},
    {SCAN_RIGHT, 6}, {SCAN_CTRL_LEFT, 3}, {SCAN_HOME, 3}, {SCAN_END, 3},  {SCAN_CTRL_RIGHT, 3},
    {SCAN_UP, 4},    {SCAN_DOWN, 4},      {SCAN_PGUP, 1}, {SCAN_PGDN, 1}, {SCAN_INS, 1},
}};

std::uint8_t DrawKey(Random& random) {
  std::uint32_t total = 0;
  for (const WeightedKey& key : kKeys)
    total += key.weight;
  std::uint32_t at = Draw(random, total);
  for (const WeightedKey& key : kKeys) {
    if (at < key.weight) return key.scanCode;
    at -= key.weight;
  }
  return SCAN_PGUP;
}

// Entries as operators type them, right and wrong.
constexpr std::array<std::string_view, 12> kExposures = {"0",  "3",  "5",  "7",   "12",   "30",
                                                         "30", "30", "60", "1.5", "0007", "."};
constexpr std::array<std::string_view, 5> kFileNames = {"A", "B", "AB", "C", "RUN1"};
constexpr std::array<std::string_view, 7> kSensitivities = {"1",   "1.5", "0.5", "2.5",
                                                            "2.1", "3",   "0.4"};

std::string_view DrawEntry(Random& random, Prompt prompt) {
  switch (prompt) {
    case Prompt::Exposure:
      return kExposures[Draw(random, kExposures.size())];
    case Prompt::FileName:
      return kFileNames[Draw(random, kFileNames.size())];
    default:
      return kSensitivities[Draw(random, kSensitivities.size())];
  }
}

const Panel* ButtonOf(std::uint8_t scanCode) {
  switch (scanCode) {
    case SCAN_F4:
      return &loadSpcButton;
    case SCAN_F5:
      return &saveSpcButton;
    case SCAN_F6:
      return &loadDatButton;
    case SCAN_F7:
      return &saveDatButton;
    default:
      return nullptr;
  }
}

bool ToneSounding() {
  const auto& tones = headless::Tones();
  return !tones.empty() && tones.back().lengthMs == 0;
}

// The operator of one run: called by the console when the program looks for a
// key, and as time passes.
class Operator {
 public:
  // Draws steps from `random` while `toDraw` is above 0, else plays `given`.
  Operator(std::uint32_t seed, std::size_t toDraw, const std::vector<Step>* given)
      : random_(seed), toDraw_(toDraw), given_(given) {}

  void KeyWanted() {
    if (done_) return;
    const Prompt prompt = PromptOnScreen();
    if (prompt == Prompt::None) {
      promptButton_ = nullptr;
      entry_.reset();
    } else if (!entry_) {
      entry_ = std::string(DrawEntry(random_, prompt));
      typed_ = 0;
    }
    if (ButtonReleased(measButton)) measurementButtonLeftPressed_ = false;
    std::optional<Step> step = NextStep(prompt);
    if (!step) {
      Finish();
      return;
    }
    Play(*step, prompt);
  }

  void TimePassed(Millis now) {
    if (!lookAt_ || now < *lookAt_) return;
    lookAt_.reset();
    if (ToneSounding()) return;  // an operation is between its steps
    ScreenContext context;
    context.prompt = PromptOnScreen();
    context.promptButton = promptButton_;
    context.measurementButtonLeftPressed = measurementButtonLeftPressed_;
    const std::string found = ScreenDisagreement(context);
    if (found.empty()) return;
    result_.disagreement = found;
    result_.failedAtMs = now;
    throw headless::Stopped{now};
  }

  PlayResult Result() && { return std::move(result_); }

 private:
  std::optional<Step> NextStep(Prompt prompt) {
    if (given_ == nullptr) {
      if (toDraw_ == 0) return std::nullopt;
      --toDraw_;
      return prompt == Prompt::None ? DrawKeyStep() : DrawPromptStep();
    }
    while (next_ < given_->size()) {
      const Step& step = (*given_)[next_++];
      if (!step.intoPrompt || prompt != Prompt::None) return step;
    }
    return std::nullopt;
  }

  void DrawEvents(Step& step) {
    static constexpr std::array<std::uint16_t, 6> kRates = {0, 0, 3, 20, 60, 110};
    step.rate = kRates[Draw(random_, kRates.size())];
    step.seed = static_cast<std::uint32_t>(random_());
    step.lineError = Chance(random_, 0.04);
    step.flood = Chance(random_, 0.005);
    if (Chance(random_, 0.03)) step.stallMs = Between(random_, 3000, 60000);
  }

  Step DrawKeyStep() {
    Step step;
    step.scanCode = DrawKey(random_);
    const double r = std::uniform_real_distribution<double>(0, 1)(random_);
    step.gapMs = r < 0.2    ? Between(random_, 0, 20)
                 : r < 0.85 ? Between(random_, kSettleMs, 3000)
                            : Between(random_, 5000, 40000);
    DrawEvents(step);
    step.answer = step.scanCode == SCAN_F8 && Chance(random_, 0.5);
    return step;
  }

  // The next key of the entry, now and then one the prompt refuses, then Enter.
  Step DrawPromptStep() {
    Step step;
    step.intoPrompt = true;
    const double r = std::uniform_real_distribution<double>(0, 1)(random_);
    if (r < 0.08) {
      step.character = KEY_ESC;
    } else if (r < 0.11) {
      step.character = KEY_BACKSPACE;
      if (typed_ > 0) --typed_;
    } else if (r < 0.14) {
      // The editor swallows extended keys, F10 among them.
      static constexpr std::array<std::uint8_t, 4> kSwallowed = {SCAN_F10, SCAN_F3, SCAN_F5,
                                                                 SCAN_LEFT};
      step.scanCode = kSwallowed[Draw(random_, kSwallowed.size())];
    } else if (typed_ < entry_->size()) {
      step.character = static_cast<std::uint8_t>((*entry_)[typed_++]);
    } else {
      step.character = KEY_ENTER;
      entry_.reset();  // a prompt seen after it asks again
    }
    const double g = std::uniform_real_distribution<double>(0, 1)(random_);
    step.gapMs = g < 0.1    ? Between(random_, 0, 20)
                 : g < 0.85 ? Between(random_, 120, 400)
                            : Between(random_, 3000, 40000);
    DrawEvents(step);
    return step;
  }

  void Play(const Step& step, Prompt prompt) {
    result_.played.push_back(step);
    const Millis start = headless::NowMs();
    const Millis keyAt = start + step.gapMs + step.stallMs;
    Random random(step.seed);
    if (step.stallMs > 0) headless::ScheduleStall(start + step.gapMs / 2, step.stallMs);
    if (step.flood) {
      const std::vector<std::uint8_t> flood(kFloodEvents, EventValue(random));
      headless::ScheduleSerialBytes(start + 1, flood, 0);
    }
    const Millis quietFrom = keyAt - std::min(keyAt - start, kQuietMs);
    const Millis span = quietFrom - start;
    const std::size_t events = std::min<std::size_t>(kMostEvents, step.rate * span / 1000);
    const std::size_t withError =
        step.lineError && events > 0 ? Draw(random, static_cast<std::uint32_t>(events)) : events;
    for (std::size_t i = 0; i < events; ++i) {
      const std::uint8_t status =
          i == withError ? LSR_DATA_READY | kLineErrors[Draw(random, kLineErrors.size())]
                         : LSR_CLEAN_BYTE;
      headless::ScheduleSerialByte(start + 1 + span * i / events, EventValue(random), status);
    }
    if (step.answer) headless::ScheduleSerialAnswer(CMD_READ_MEMORY, AnswerBytes(step.seed));
    if (step.scanCode != 0) {
      headless::ScheduleExtendedKey(keyAt, step.scanCode);
    } else {
      headless::ScheduleKey(keyAt, step.character);
    }
    if (!step.intoPrompt && prompt == Prompt::None) {
      if (ButtonOf(step.scanCode) != nullptr) promptButton_ = ButtonOf(step.scanCode);
    }
    // F3's button stays pressed for a read-out started over the measurement,
    // and is pressed for a measurement started over a read-out that F3 left
    // without its monitor, which then goes on as a read-out.
    if ((step.scanCode == SCAN_F8 && ButtonPressed(measButton)) ||
        (prompt == Prompt::Exposure && step.character == KEY_ENTER && readoutMode)) {
      measurementButtonLeftPressed_ = true;
    }
    // After a stall the bytes it held come late: the quiet while counts from its end.
    const Millis settled = step.stallMs > 0 ? step.gapMs - step.gapMs / 2 : step.gapMs;
    if (settled >= kSettleMs) lookAt_ = keyAt - 1;
  }

  // A last look once everything has settled, then no more keys.
  void Finish() {
    if (finishing_) {
      done_ = true;
      headless::SetIdleLimitMs(1);
      return;
    }
    finishing_ = true;
    result_.lastLook = true;
    const Millis keyAt = headless::NowMs() + 2000;
    headless::ScheduleExtendedKey(keyAt, SCAN_PGUP);
    lookAt_ = keyAt - 1;
  }

  Random random_;
  std::size_t toDraw_;
  const std::vector<Step>* given_;
  std::size_t next_ = 0;
  std::optional<std::string> entry_;  // what is being typed into the open prompt
  std::size_t typed_ = 0;
  const Panel* promptButton_ = nullptr;
  bool measurementButtonLeftPressed_ = false;
  std::optional<Millis> lookAt_;
  bool finishing_ = false;
  bool done_ = false;
  PlayResult result_;
};

PlayResult Play(std::uint32_t seed, std::size_t toDraw, const std::vector<Step>* given) {
  const ScratchDirectory directory("screen-check");
  const fs::path previous = fs::current_path();
  fs::current_path(directory.path());
  LoadProgram();
  headless::SetPollStepMs(PollStepOf(seed));
  Operator player(seed, toDraw, given);
  headless::SetKeySource([&player] { player.KeyWanted(); });
  headless::SetTimeObserver([&player](Millis now) { player.TimePassed(now); });
  const int exit = RunLoadedProgram();
  headless::SetKeySource(nullptr);
  headless::SetTimeObserver(nullptr);
  fs::current_path(previous);
  PlayResult result = std::move(player).Result();
  if (exit != STOPPED_BY_SCRIPT && result.disagreement.empty()) {
    result.disagreement = "the program ended (exit code " + std::to_string(exit) + ")\n";
    result.failedAtMs = headless::NowMs();
  }
  return result;
}

const char* KeyName(const Step& step) {
  switch (step.scanCode) {
    case SCAN_F1:
      return "F1";
    case SCAN_F2:
      return "F2";
    case SCAN_F3:
      return "F3";
    case SCAN_F4:
      return "F4";
    case SCAN_F5:
      return "F5";
    case SCAN_F6:
      return "F6";
    case SCAN_F7:
      return "F7";
    case SCAN_F8:
      return "F8";
    case SCAN_F9:
      return "F9";
    case SCAN_F10:
      return "F10";
    case SCAN_LEFT:
      return "Left";
    case SCAN_RIGHT:
      return "Right";
    case SCAN_CTRL_LEFT:
      return "Ctrl+Left";
    case SCAN_CTRL_RIGHT:
      return "Ctrl+Right";
    case SCAN_HOME:
      return "Home";
    case SCAN_END:
      return "End";
    case SCAN_UP:
      return "Up";
    case SCAN_DOWN:
      return "Down";
    case SCAN_PGUP:
      return "PgUp";
    case SCAN_PGDN:
      return "PgDn";
    case SCAN_INS:
      return "Ins";
    default:
      return "an extended key";
  }
}

}  // namespace

std::string DescribeStep(const Step& step) {
  std::ostringstream line;
  line << "+" << step.gapMs << " ms";
  if (step.stallMs > 0) line << ", a stall of " << step.stallMs << " ms in the middle";
  if (step.rate > 0) line << ", events at " << step.rate << "/s";
  if (step.lineError) line << " (one with a line error)";
  if (step.flood) line << ", a flood of " << kFloodEvents << " events";
  line << " (seed " << step.seed << "): ";
  if (step.scanCode != 0) {
    line << KeyName(step);
  } else if (step.character == KEY_ENTER) {
    line << "Enter";
  } else if (step.character == KEY_ESC) {
    line << "Esc";
  } else if (step.character == KEY_BACKSPACE) {
    line << "Backspace";
  } else {
    line << "'" << static_cast<char>(step.character) << "'";
  }
  if (step.intoPrompt) line << " into the prompt";
  if (step.answer) line << ", answered with a whole spectrum";
  return line.str();
}

Millis PollStepOf(std::uint32_t seed) { return 1 + seed % 9; }

PlayResult PlayRandom(std::uint32_t seed, std::size_t count) { return Play(seed, count, nullptr); }

PlayResult Replay(std::uint32_t seed, const std::vector<Step>& steps) {
  return Play(seed, 0, &steps);
}

}  // namespace spectro::test
