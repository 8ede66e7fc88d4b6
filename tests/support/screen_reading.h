// What the screen of the running program shows, read from the framebuffer as an
// operator reads it: the text in a panel, a prompt on the message line, a
// button pressed or released, the bar in a channel's column, a marker line.
// Each reading compares pixels with the font and the layout; none draws or
// changes anything. Main thread, in-process runs on the headless console.
#pragma once

#include <optional>
#include <string_view>

#include "console/console.h"
#include "screen/panel.h"

namespace spectro::test {

// The panel's inner box holds `text` as ShowText draws it: centred, in the
// panel's text colour, on its fill colour, and nothing else.
bool PanelShows(const Panel& panel, std::string_view text);

// The line editor's `prompt` stands at the left of the panel, as EditLine
// draws it while it waits for the entry.
bool PromptShown(const Panel& panel, std::string_view prompt);

// The button's box is filled in its active colour; released buttons are
// light grey. Looked at where no text reaches: the box's top left pixel.
bool ButtonPressed(const Panel& button);
bool ButtonReleased(const Panel& button);

// The height of the bar in the column of `channel` (1 to 256): yellow from
// the baseline up to that height, blue above it. Nothing when the column
// holds anything else (a marker line, a broken bar).
std::optional<int> BarShown(int channel);

// The colour of the marker line that fills the column of `channel` from the
// baseline to the top. Nothing when the column holds anything else.
std::optional<Colour> MarkerLineShown(int channel);

}  // namespace spectro::test
