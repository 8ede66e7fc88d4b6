// The ids of the resources each Windows program carries (its resource file,
// packaging/windows/program.rc.in): its icon, and the string with its
// window's title, the name of its Start-menu entry ("spectro (COM2)").
// Preprocessor numbers, since the resource compiler reads this file too.
#pragma once

#define SPECTRO_PROGRAM_ICON 1
#define SPECTRO_WINDOW_TITLE 1
