#include "port/tty/marked_input.h"

#include "port/uart_registers.h"

namespace spectro {
namespace {

constexpr std::uint8_t kMarkEscape = 0xFF;  // starts a marking, or doubles a data 0xFF
constexpr std::uint8_t kMarkError = 0x00;   // after the escape: an error or a break follows
constexpr std::uint8_t kMarkBreak = 0x00;   // after escape and error mark: a break

struct Output {
  MarkDecoder& decoder;
  std::span<LineByte> out;
  std::size_t written = 0;

  void Emit(std::uint8_t status, std::uint8_t data) noexcept {
    if (decoder.overrunPending) status |= LSR_OVERRUN_ERROR;
    decoder.overrunPending = false;
    if (written < out.size()) out[written++] = {status, data};
  }
};

}  // namespace

std::size_t DecodeMarkedInput(MarkDecoder& decoder, std::span<const std::uint8_t> input,
                              std::span<LineByte> out) noexcept {
  Output output{decoder, out};
  for (const std::uint8_t byte : input) {
    switch (decoder.state) {
      case MarkDecoder::State::Data:
        if (byte == kMarkEscape) {
          decoder.state = MarkDecoder::State::Escape;
        } else {
          output.Emit(LSR_CLEAN_BYTE, byte);
        }
        break;
      case MarkDecoder::State::Escape:
        if (byte == kMarkEscape) {
          decoder.state = MarkDecoder::State::Data;
          output.Emit(LSR_CLEAN_BYTE, kMarkEscape);
        } else if (byte == kMarkError) {
          decoder.state = MarkDecoder::State::Marked;
        } else {
          // Not a marking the kernel makes: take both bytes as data.
          decoder.state = MarkDecoder::State::Data;
          output.Emit(LSR_CLEAN_BYTE, kMarkEscape);
          output.Emit(LSR_CLEAN_BYTE, byte);
        }
        break;
      case MarkDecoder::State::Marked:
        decoder.state = MarkDecoder::State::Data;
        if (byte == kMarkBreak) {
          output.Emit(LSR_CLEAN_BYTE | LSR_BREAK, byte);
        } else {
          output.Emit(LSR_CLEAN_BYTE | LSR_FRAMING_ERROR, byte);
        }
        break;
    }
  }
  return output.written;
}

void NoteOverrun(MarkDecoder& decoder) noexcept { decoder.overrunPending = true; }

}  // namespace spectro
