// What the program's process needs before it opens anything: one
// implementation for each platform, chosen at build time (posix/, win32/).
// Main thread, first thing in main().
#pragma once

namespace spectro {

// Makes the process safe to run however it was started: on Linux, standard
// input, output and error that were closed are opened on /dev/null, so that no
// file the program opens (the serial device above all) takes their numbers and
// gets what is written to stderr; and a write to a standard error whose reader
// has gone (a closed terminal, a pipe to a program that ended) fails instead of
// ending the process with SIGPIPE.
void PrepareProcess();

}  // namespace spectro
