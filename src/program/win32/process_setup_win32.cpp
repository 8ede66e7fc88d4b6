#include "program/process_setup.h"

namespace spectro {

// Nothing to do on Windows: there is no SIGPIPE, and a write to a standard
// error that has gone fails. The COM port is a handle, never a C runtime
// descriptor, and a process started without standard handles still has
// descriptors 0 to 2 taken (on the handle -2), so that a file the program opens
// gets 3 or above and stderr writes go nowhere.
void PrepareProcess() {}

}  // namespace spectro
