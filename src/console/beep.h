// The program's one sound: an 800 Hz tone for 100 ms. Main thread only.
#pragma once

namespace spectro {

inline constexpr int BEEP_HERTZ = 800;
inline constexpr int BEEP_MILLISECONDS = 100;

void Beep();

}  // namespace spectro
