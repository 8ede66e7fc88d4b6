// The files fixture for an executable that links the real file calls
// (measure/file_calls_posix.cpp): no fault can be armed there, so there is
// nothing to reset. The other functions of file_faults.h have no meaning here
// and are not defined.
#include "files/file_faults.h"

namespace spectro::test {

void ResetFileCalls() {}

}  // namespace spectro::test
