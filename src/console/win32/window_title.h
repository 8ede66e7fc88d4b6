// The string resource that holds the window's title: each program's resource
// file (packaging/windows/program.rc.in) gives it the name of the program's
// Start-menu entry, "spectro (COM2)". A preprocessor number, since the
// resource compiler reads this file too.
#pragma once

#define SPECTRO_WINDOW_TITLE 1
