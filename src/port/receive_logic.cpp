#include "port/receive_logic.h"

#include "port/uart_registers.h"
#include "state/acquisition_state.h"

namespace spectro {
namespace {

// One event in the channel of the byte's value, as a single compare-and-swap so
// that the main flow never sees a count half-updated or wrapped.
void CountEvent(std::uint8_t data) noexcept {
  SharedWord& count = spectrum[static_cast<std::size_t>(data) + FIRST_CHANNEL];
  std::uint16_t seen = count.load();
  do {
    if (seen == MAX_COUNT) {
      countOverflow = true;
      return;
    }
  } while (!count.compare_exchange_weak(seen, static_cast<std::uint16_t>(seen + 1)));
}

void FormReadoutWord(std::uint8_t data) noexcept {
  // After the terminator nothing is assembled until the next read-out starts, so
  // bytes that follow it cannot overwrite the words just received.
  if (readoutDone) return;

  if (readoutPhase == 0) {
    readoutHigh = data;
    readoutPhase = 1;
    return;
  }
  readoutPhase = 0;
  const auto word = static_cast<std::uint16_t>((readoutHigh << 8) | data);
  const std::int16_t slot = readoutIndex;  // the slot this word goes to
  const bool inSpectrum = slot >= 0 && slot <= LAST_CHANNEL;

  if (word == READOUT_TERMINATOR) {
    if (inSpectrum) spectrum[static_cast<std::size_t>(slot)] = 0;
    readoutIndex = 0;
    readoutPhase = 0;
    readoutDone = true;
    return;
  }
  if (inSpectrum) spectrum[static_cast<std::size_t>(slot)] = word;
  if (slot < READOUT_INDEX_LIMIT) readoutIndex = static_cast<std::int16_t>(slot + 1);
}

}  // namespace

void ProcessReceivedByte(std::uint8_t lineStatus, std::uint8_t data) noexcept {
  if ((lineStatus & LSR_RECEIVE_ERRORS) != 0) lineError = true;

  // The main flow changes both flags only in the order readoutMode, then
  // acquiring; reading them in the opposite order gives a pair that really
  // existed at one moment, so a byte is never both counted and assembled.
  const bool live = acquiring;
  const bool assembling = readoutMode;
  if (assembling) {
    FormReadoutWord(data);
  } else if (live) {
    CountEvent(data);
  }
}

}  // namespace spectro
