// A Windows program that drives the serial port on the Win32 device, for the
// tests that run it under Wine against the instrument simulator on COM2 (the
// tests' driver, wine_serial_test.cpp, runs on Linux). It writes one line for
// each step to stdout, flushed at once, and ends with 0 when every step was
// done, 1 when a wait ran out, 2 on a wrong command line.
//
//   serial_probe count N    takes N live bytes, then writes "channel C n" for
//                           each channel with events, and "line error 0|1"
//   serial_probe send B...  sends the bytes (decimal) and closes the port
//   serial_probe readout    reads the stored spectrum (command 0x37) and
//                           writes "word W n" for each of the 257 words
//   serial_probe lost N     writes "lost" once the line went away, "back" once
//                           the device was taken up again, then counts N bytes
//   serial_probe quiet K N  writes "quiet" once K reads have ended with nothing
//                           (or the line was reported lost), then counts N
//                           bytes and writes "opens M", the device's opens
// Wine runs only through scripts/wine-run.sh, inside unshare -m with a /dev
// that holds none of the host's serial devices.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/framebuffer.h"
#include "console/headless/headless_console.h"
#include "port/port_io.h"
#include "port/serial_port.h"
#include "port/win32/win32_device.h"
#include "program/send_byte.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"

namespace {

using namespace spectro;
using namespace std::chrono_literals;

constexpr auto kPatience = 60s;
constexpr int kDone = 0;
constexpr int kTimedOut = 1;
constexpr int kUsage = 2;
constexpr std::uint8_t kReadMemoryCommand = 0x37;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

void SetUpProgram() {
  ZeroProgramState();
  ZeroPanels();
  ResetFramebuffer();
  headless::ResetConsole();
  solidPattern = CurrentFillPattern();
  DrawScreenLayout();
}

// Counting starts before the probe says it is ready: the test starts the
// events when it reads that, and a byte before `acquiring` would be idle.
bool CountBytes(std::uint64_t events) {
  if (!WaitFor([&] { return bytesDelivered.load() >= events; })) return false;
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c) {
    if (spectrum[c].load() != 0) {
      Say("channel " + std::to_string(c) + " " + std::to_string(spectrum[c].load()));
    }
  }
  Say("delivered " + std::to_string(bytesDelivered.load()));
  Say(std::string("line error ") + (lineError.load() ? "1" : "0"));
  return true;
}

int Run(int argc, char** argv) {
  if (argc < 2) return kUsage;
  const std::string command = argv[1];
  SetUpProgram();
  OpenSerialPort();
  if (SerialPortOpenFailed()) {
    Say("open failed");
    return kTimedOut;
  }
  if (command == "count" || command == "quiet") acquiring = true;
  Say("open");
  bool done = true;
  if (command == "count" && argc == 3) {
    done = CountBytes(std::strtoull(argv[2], nullptr, 10));
  } else if (command == "send") {
    for (int i = 2; i < argc; ++i)
      SendByte(static_cast<std::uint8_t>(std::strtoul(argv[i], nullptr, 10)));
  } else if (command == "readout") {
    readoutIndex = 0;
    readoutPhase = 0;
    readoutMode = true;
    acquiring = true;
    SendByte(kReadMemoryCommand);
    done = WaitFor([] { return readoutDone.load(); });
    for (std::size_t w = 0; done && w < SPECTRUM_WORDS; ++w)
      Say("word " + std::to_string(w) + " " + std::to_string(spectrum[w].load()));
  } else if (command == "lost" && argc == 3) {
    done = WaitFor([] { return lineError.load() && !SerialDeviceConnected(); });
    if (done) Say("lost");
    done = done && WaitFor([] { return SerialDeviceOpenCount() == 2 && !SerialLineDown(); });
    lineError = false;
    acquiring = true;
    if (done) Say("back");
    done = done && CountBytes(std::strtoull(argv[2], nullptr, 10));
  } else if (command == "quiet" && argc == 4) {
    const std::uint32_t empty = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    done = WaitFor([&] { return SerialDeviceEmptyReads() >= empty || lineError.load(); });
    if (done) Say("quiet");
    done = done && CountBytes(std::strtoull(argv[3], nullptr, 10));
    Say("opens " + std::to_string(SerialDeviceOpenCount()));
  } else {
    CloseSerialPort();
    return kUsage;
  }
  CloseSerialPort();
  Say("closed");
  return done ? kDone : kTimedOut;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
