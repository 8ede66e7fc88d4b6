#include "core/process_setup.h"

namespace spectro {

// Nothing to do on Windows: there is no SIGPIPE, a write to a standard error
// that has gone fails, the COM port is a handle and never a C runtime
// descriptor, and the C runtime keeps descriptors 0 to 2 for the standard
// streams even when the process has none.
void PrepareProcess() {}

}  // namespace spectro
