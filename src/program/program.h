// The program's entry: start-up, the key loop and Shutdown.
// Thread: the main thread. RunProgram runs the program once and returns its exit
// code: 0 after Shutdown, 1 when the graphics fail to start.
#pragma once

namespace spectro {

inline constexpr int EXIT_AFTER_SHUTDOWN = 0;
inline constexpr int EXIT_GRAPHICS_FAILED = 1;

int RunProgram();

// Releases the serial port and the screen, keeps a run that is going on in the
// recovery file (unless an end of the session has done both already), and ends
// the program with exit code 0. Never returns: it
// unwinds to RunProgram. Called for Esc and F10, and as the program's answer to
// the console's requests to end (the window closed, SIGINT, SIGTERM, SIGHUP,
// the display lost), wherever they come from start-up on; call it only from
// the main thread.
[[noreturn]] void Shutdown();

// What Shutdown and the failure path unwind with; only RunProgram catches it.
struct ProgramExit {
  int code;
};

}  // namespace spectro
