// The name of the serial device, apart from the port's set-up, so that what
// only needs the name (the recovery file's) does not link the port.
#include <cstdlib>
#include <string>

#include "port/port_constants.h"
#include "port/serial_device.h"

namespace spectro {

std::string SerialDeviceName() {
  const char* named = std::getenv("SPECTRO_DEVICE");
  if (named != nullptr && *named != '\0') return named;
#ifdef _WIN32
  return PORT_WINDOWS_DEVICE;
#else
  return PORT_DEFAULT_DEVICE;
#endif
}

}  // namespace spectro
