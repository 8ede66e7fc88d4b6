// The line editor: the operator types a short text on a panel (the message line)
// behind a blinking cursor; Enter with at least one character ends it. It cannot
// be cancelled. Main thread only.
#pragma once

#include <bitset>
#include <cstdint>

#include "screen/panel.h"
#include "state/short_string.h"

namespace spectro {

// A set of PC characters, one bit per code.
using CharSet = std::bitset<256>;

extern const CharSet digitChars;     // "." and "0" to "9"
extern const CharSet fileNameChars;  // "-", "0".."9", ":", "A".."Z", "\", "_", "a".."z"

inline constexpr std::int16_t MAX_EDIT_LENGTH = 8;
inline constexpr int BLINK_HALF_PERIOD_MS = 100;

// What the program does while a prompt waits for the operator: called once
// every blink of the cursor (2 x BLINK_HALF_PERIOD_MS), so that a run the
// prompt holds up is kept (the recovery file, the live snapshot). It must not
// draw on the panel or read keys. Null: nothing. The program sets it at
// start-up.
using LineEditorIdleTask = void (*)();
extern LineEditorIdleTask lineEditorIdleTask;

// Shows `prompt` at the left of the panel and returns once Enter is pressed with
// 1 to `maxLength` (1..8) characters of `allowed` typed; the text is left in
// `panel.input`. Other keys are ignored without a sound. Restores the centred
// text alignment, and leaves the caption at two spaces so that the next ShowText
// on the panel always draws, whatever it shows.
void EditLine(ShortString prompt, CharSet allowed, std::int16_t maxLength, Panel& panel);

}  // namespace spectro
