// F4 to F7, the file operations: the spectrum loaded from and saved to files, binary ".SPC" (F4
// loads, F5 saves) and text ".dat" (F6 loads, F7 saves). Each operation shows
// its button pressed while it runs, asks for the base name on the message line
// and reports there what it did; the loads redraw the spectrum whatever the
// outcome. Nothing else changes: no run flag, zoom or marker.
//
// The files themselves are read and written by files/spectrum_file_io.h.
//
// Main thread only. The receive path may go on counting meanwhile: a save
// writes the words as it reads them, one atomic load each, and a load stores
// the file's words, one atomic store each, only once the whole file has been
// read, so a failed load leaves the spectrum as it was.
#pragma once

namespace spectro {

void LoadSpc();
void SaveSpc();
void LoadDat();
void SaveDat();

}  // namespace spectro
