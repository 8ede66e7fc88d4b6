// Panels: the boxes that hold every text on the screen but the title (the
// function-key buttons, the readout fields and the message line), each a filled
// box with one line of centred text on a slightly larger brown frame.
// Main thread only.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "state/short_string.h"

namespace spectro {

struct Panel {
  std::int16_t centerX = 0;  // centre of the inner box, pixels
  std::int16_t centerY = 0;
  std::int16_t halfWidth = 0;   // the box reaches this far left and right of the centre
  std::int16_t halfHeight = 0;  // and this far above and below it
  ShortString caption;          // the text ShowText last drew; two spaces after ShowError
  ShortString input;            // the line editor's buffer and result
  Colour textColor = 0;
  Colour fillColor = 0;    // the box's fill colour at present
  Colour activeColor = 0;  // its fill colour while pressed
  bool pressed = false;
};

// Stores the geometry and colours, draws the frame (the box grown by 4 pixels
// left and right and 2 above and below, in brown), then the caption.
void CreatePanel(std::int16_t centerX, std::int16_t centerY, std::int16_t halfWidth,
                 std::int16_t halfHeight, Colour textColor, Colour fillColor, Colour activeColor,
                 ShortString caption, Panel& panel);
// Draws `text` in the panel's colours, unless it equals the caption exactly.
void ShowText(ShortString text, Panel& panel);
// Draws `text` white on red and beeps, always; the caption becomes two spaces.
void ShowError(ShortString text, Panel& panel);
// Draws the panel in its active colour, unless it is pressed already.
void PressPanel(Panel& panel);
// Draws the panel in light grey, unless it is released already.
void ReleasePanel(Panel& panel);

}  // namespace spectro
