// Fuzz target for the receive byte logic: any sequence of received bytes (with
// any line status) and of main-flow mode changes keeps the shared state within
// its bounds and every byte's effect within what its mode allows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "port/receive_logic.h"
#include "port/uart_registers.h"
#include "state/acquisition_state.h"
#include "support/fuzz_require.h"

namespace {

using namespace spectro;

struct Snapshot {
  std::array<std::uint16_t, SPECTRUM_WORDS> words{};
  bool acquiring, readoutMode, readoutDone, countOverflow, lineError;
  std::int16_t index;
  std::uint16_t phase, high;
};

Snapshot Take() {
  Snapshot s{};
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    s.words[i] = spectrum[i];
  s.acquiring = acquiring;
  s.readoutMode = readoutMode;
  s.readoutDone = readoutDone;
  s.countOverflow = countOverflow;
  s.lineError = lineError;
  s.index = readoutIndex;
  s.phase = readoutPhase;
  s.high = readoutHigh;
  return s;
}

using spectro::fuzz::Require;

int ChangedWords(const Snapshot& a, const Snapshot& b) {
  int n = 0;
  for (std::size_t i = 0; i < SPECTRUM_WORDS; ++i)
    n += a.words[i] != b.words[i];
  return n;
}

void CheckByte(const Snapshot& before, std::uint8_t lsr, std::uint8_t data) {
  ProcessReceivedByte(lsr, data);
  const Snapshot after = Take();

  Require(after.index >= 0 && after.index <= READOUT_INDEX_LIMIT, "readoutIndex in 0..257");
  Require(after.phase <= 1, "readoutPhase is 0 or 1");
  Require(after.high <= 0xFF, "readoutHigh is a byte");
  Require(after.acquiring == before.acquiring && after.readoutMode == before.readoutMode,
          "the byte logic never changes the mode flags");
  Require(!before.readoutDone || after.readoutDone, "readoutDone is only ever set");
  Require(!before.countOverflow || after.countOverflow, "countOverflow is only ever set");
  Require(after.lineError == (before.lineError || (lsr & LSR_RECEIVE_ERRORS) != 0),
          "lineError follows the error bits");

  if (before.readoutMode) {
    Require(after.countOverflow == before.countOverflow, "no overflow while assembling");
    Require(ChangedWords(before, after) <= 1, "at most one word per byte");
    if (before.readoutDone) {
      Require(ChangedWords(before, after) == 0 && after.index == before.index &&
                  after.phase == before.phase,
              "nothing is assembled after the terminator");
    } else if (before.phase == 0) {
      Require(after.phase == 1 && after.high == data && ChangedWords(before, after) == 0,
              "a high byte is only held");
    } else {
      const auto word = static_cast<std::uint16_t>(before.high << 8 | data);
      const bool stored = before.index <= LAST_CHANNEL;
      if (word == READOUT_TERMINATOR) {
        Require(after.readoutDone && after.index == 0 && after.phase == 0, "terminator ends");
        Require(!stored || after.words[static_cast<std::size_t>(before.index)] == 0,
                "terminator slot zeroed");
      } else {
        Require(!stored || after.words[static_cast<std::size_t>(before.index)] == word,
                "word stored in its slot");
        Require(after.index ==
                    (before.index < READOUT_INDEX_LIMIT ? before.index + 1 : READOUT_INDEX_LIMIT),
                "index advances up to its limit");
      }
    }
    return;
  }

  Require(after.index == before.index && after.phase == before.phase && after.high == before.high &&
              after.readoutDone == before.readoutDone,
          "outside a read-out the word state stays");
  const std::size_t channel = std::size_t{data} + 1;
  if (!before.acquiring) {
    Require(ChangedWords(before, after) == 0 && after.countOverflow == before.countOverflow,
            "idle bytes count nothing");
    return;
  }
  Require(after.words[EXPOSURE_WORD] == before.words[EXPOSURE_WORD], "exposure untouched");
  if (before.words[channel] == MAX_COUNT) {
    Require(ChangedWords(before, after) == 0 && after.countOverflow, "saturation");
  } else {
    Require(ChangedWords(before, after) == 1 && after.words[channel] == before.words[channel] + 1,
            "one count in the byte's channel");
  }
}

void MainFlowStep(std::uint8_t op, std::uint8_t a, std::uint8_t b) {
  switch (op % 5) {
    case 0:  // start of a read-out, in the main flow's order
      ClearSpectrum();
      readoutPhase = 0;
      readoutIndex = 0;
      countOverflow = false;
      readoutDone = false;
      lineError = false;
      readoutMode = true;
      acquiring = (a & 1) != 0;
      break;
    case 1:  // start of a live measurement
      ClearSpectrum();
      countOverflow = false;
      lineError = false;
      acquiring = true;
      break;
    case 2:  // stop paths and completion
      readoutMode = (a & 1) != 0;
      acquiring = (a & 2) != 0;
      if (a & 4) readoutDone = false;
      break;
    case 3:  // a burst of equal bytes, to reach long read-outs and saturation quickly
      for (int i = 0; i < (a + 1) * 8; ++i)
        CheckByte(Take(), 0x61, b);
      break;
    default:  // exposure seconds, or a channel loaded close to saturation
      if (a & 1) {
        AddExposureSecond();
      } else {
        spectrum[std::size_t{b} + 1] = static_cast<std::uint16_t>(MAX_COUNT - (a >> 5));
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZeroProgramState();
  ClearRunFlags();
  SetStartupValues();
  for (std::size_t i = 0; i + 2 < size; i += 3) {
    const std::uint8_t op = data[i];
    if (op < 0xE0) {
      CheckByte(Take(), data[i + 1], data[i + 2]);
    } else {
      MainFlowStep(op, data[i + 1], data[i + 2]);
    }
  }
  return 0;
}
