// The floor reference's line on Linux: the tty set up by the program's own
// tty_line, waited for with poll and read here, its marks decoded as the
// program's reader decodes them.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "floor/floor_line.h"
#include "port/serial_device.h"
#include "port/tty/marked_input.h"
#include "port/tty/tty_line.h"
#include "port/uart_registers.h"

namespace spectro::bench {
namespace {

int line = -1;
MarkDecoder decoder;

}  // namespace

bool OpenFloorLine() {
  const std::string path = SerialDeviceName();
  std::string reason;
  line = OpenTtyLine(path, {DIVISOR_1200_BAUD, LCR_8N1, MCR_DTR | MCR_OUT2}, reason);
  if (line < 0) std::fprintf(stderr, "floor_reference: %s: %s\n", path.c_str(), reason.c_str());
  return line >= 0;
}

std::size_t WaitForFloorBytes(std::span<std::uint8_t> into) {
  std::array<std::uint8_t, 256> input{};
  std::array<LineByte, input.size() + 1> decoded{};
  for (;;) {
    pollfd readable{line, POLLIN, 0};
    if (poll(&readable, 1, -1) < 0 && errno != EINTR) return 0;
    const ssize_t n = read(line, input.data(), std::min(input.size(), into.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return 0;
    const std::size_t count =
        DecodeMarkedInput(decoder, {input.data(), static_cast<std::size_t>(n)}, decoded);
    for (std::size_t i = 0; i < count; ++i)
      into[i] = decoded[i].data;
    if (count > 0) return count;
  }
}

}  // namespace spectro::bench
