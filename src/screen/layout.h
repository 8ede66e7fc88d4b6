// The fixed screen: background, title, the seventeen panels and the frame of the
// spectrum plot, drawn once at start-up. Main thread only.
#pragma once

#include "screen/panel.h"

namespace spectro {

extern Panel mark1Button;
extern Panel mark2Button;
extern Panel measButton;
extern Panel loadSpcButton;
extern Panel saveSpcButton;
extern Panel loadDatButton;
extern Panel saveDatButton;
extern Panel readoutButton;
extern Panel count1Field;
extern Panel count2Field;
extern Panel sumField;
extern Panel sensButton;
extern Panel messageLine;
extern Panel zoomField;
extern Panel mark1Field;
extern Panel mark2Field;
extern Panel exposField;

// The plot area that the bars and marker lines are drawn in.
inline constexpr int PLOT_LEFT = 64;
inline constexpr int PLOT_TOP = 25;
inline constexpr int PLOT_RIGHT = 575;
inline constexpr int PLOT_BOTTOM = 280;

// Background, title (setting the centred text alignment that stays in force),
// the panels in their creation order, then plot frame and plot area.
void DrawScreenLayout();

// Every panel back to its load-time state (all fields zero, texts empty).
void ZeroPanels();

}  // namespace spectro
