// The codes the PC keyboard gives for its keys with Shift, Ctrl or Alt, shared
// by the windowed bindings, which only name their own keys and modifiers.
// Pure: any thread.
#pragma once

#include <array>
#include <cstdint>

namespace spectro {

// The one modifier that decides a key's code: the strongest held, Alt before
// Ctrl before Shift, as on the PC.
enum class KeyModifier : std::uint8_t { None, Shift, Ctrl, Alt };

// The grey keys (and the keypad's keys that stand for them without NumLock).
enum class GreyKey : std::uint8_t {
  Home,
  Up,
  PageUp,
  Left,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
};

// The keys of the main block whose codes do not come with a character.
enum class EditingKey : std::uint8_t { Enter, Backspace, Tab, Escape };

// One or two key codes; an extended key is 0 followed by its scan code.
struct PcKeyCodes {
  std::uint8_t count = 0;
  std::array<std::uint8_t, 2> codes{};
};

PcKeyCodes PcCharacter(std::uint8_t code);
PcKeyCodes PcExtended(std::uint8_t scan);

// F1 (index 0) to F12 (index 11).
PcKeyCodes FunctionKeyCodes(unsigned index, KeyModifier modifier);
PcKeyCodes GreyKeyCodes(GreyKey key, KeyModifier modifier);
// Alt+Enter is the binding's own (full screen) and not asked for here.
PcKeyCodes EditingKeyCodes(EditingKey key, KeyModifier modifier);
// Alt with a letter (either case), a digit, '-' or '=': its scan code; no
// codes for any other character.
PcKeyCodes AltCharacterCodes(char key);
// Ctrl with a letter (either case), '[', '\\', ']', '6' or '-': its control
// code, 1 to 31 (Ctrl+[ is the Esc code); no codes for any other character.
PcKeyCodes CtrlCharacterCodes(char key);

}  // namespace spectro
