// The two markers and the zoom, as the operator moves and changes them.
// Main thread only; each operation redraws what it changed.
#pragma once

#include <cstdint>

namespace spectro {

inline constexpr std::int16_t MIN_ZOOM = 1;
inline constexpr std::int16_t MAX_ZOOM = 256;

// F1, F2: marker 1 (2) follows the movement keys, or stops following them; the
// button shows pressed exactly while it follows.
void ToggleMarker1();
void ToggleMarker2();
// Moves every following marker by `delta` channels, within channels 1 to 256 and
// never past the other marker; then redraws the lines and readouts.
void MoveMarkers(std::int16_t delta);
// Up halves the zoom divisor (taller bars), Down doubles it; both redraw.
void ZoomIn();
void ZoomOut();

}  // namespace spectro
