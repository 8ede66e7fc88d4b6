// The tests' file calls (files/file_calls.h): each makes the real call
// unless a fault has been armed for it, and every call is counted.
// ResetFileCalls installs them.
//
// Main thread only.
#pragma once

namespace spectro::test {

enum class FileCall {
  OpenRead,       // open for reading only
  OpenWrite,      // open an existing file for writing
  Create,         // create a new file
  OpenDirectory,  // open a directory (to flush it)
  Read,
  Write,
  Sync,
  ChangeMode,
  Close,
  Rename,
  Remove,
};

// The `nth` call of that kind from now on (1: the next one) fails with
// `error`. It is not made, but for Close, which closes the file all the same.
void FailFileCall(FileCall call, int error, int nth = 1);
// The `nth` open for reading from now on (1: the next one) first puts an empty
// FIFO, with no writer, in place of the file it names, then makes the call: the
// name changes between the look-up and the open.
void PutFifoAtOpen(int nth = 1);
// The tests' calls installed, no fault armed, and every count back to 0.
void ResetFileCalls();
// Calls of that kind since the last ResetFileCalls, failed ones included.
int FileCallCount(FileCall call);

}  // namespace spectro::test
