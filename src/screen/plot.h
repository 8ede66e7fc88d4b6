// The spectrum as a bar plot of channels 2 to 256, the two marker lines over it
// and the seven readout fields. The plot is redrawn incrementally: a call that
// finds nothing changed draws nothing (but for a marker on channel 1, which has
// no bar and is drawn at every call).
//
// Main thread only. The counts are read from the shared spectrum one word at a
// time while the receive path goes on writing it; nothing is locked.
#pragma once

namespace spectro {

inline constexpr int PLOT_BASELINE = 280;  // the row of a bar of height 0
inline constexpr int PLOT_TOP_ROW = 25;    // the row a bar of height 255 reaches
inline constexpr int MAX_BAR_HEIGHT = 255;

// Screen column of channel c (1 to 256).
constexpr int ChannelColumn(int channel) { return 2 * channel + 62; }

// Recomputes the bar heights from `spectrum` and `zoom`, repaints the bars whose
// height changed, then calls DrawMarkers.
void RedrawSpectrum();
// Redraws the marker lines that moved (or stand on a changed bar), then calls
// ShowReadouts.
void DrawMarkers();
// Writes the seven readout texts; a field is drawn only when its text changed.
void ShowReadouts();

}  // namespace spectro
