// The commands of F9 and F8 from a real program, as the simulator receives
// them, for any way of starting the program (the Linux one, the Windows one
// under Wine). Each starts a session of its own and ends it with Esc; gtest
// failures are reported in the calling test.
#pragma once

#include <string>

#include "e2e/live_session.h"
#include "files/spectrum_format.h"

namespace spectro::test {

// The simulator's stored spectrum of these checks: exposure 3600 s and every
// count value but 65535 spread over the channels.
SpectrumWords StoredSpectrum();

// F9 with 1.5: 0xF5 then 90 on the wire, and the confirmation on the screen.
void CheckF9SendsTheSensitivity(const Launcher& launcher, const std::string& windowName);
// F8 brings the simulator's stored spectrum in word for word: compared through
// the file F5 saves.
void CheckF8ReadsTheStoredSpectrum(const Launcher& launcher, const std::string& windowName);

}  // namespace spectro::test
