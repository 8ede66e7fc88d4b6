// The serial port on the tty device against the instrument simulator over a
// pseudo-terminal: live events counted exactly, commands and a memory read-out,
// and a device that goes away and comes back, also held by another program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "port/port_io.h"
#include "port/serial_port.h"
#include "port/tty/tty_device.h"
#include "program/send_byte.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"
#include "support/process.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"
#include "tty_fixture.h"

namespace spectro::test {
namespace {

using std::chrono::seconds;

class SimLinkTest : public TtyTest {
 protected:
  // Waits for the simulator's count of `events`, then for every one of them
  // to have reached the byte logic, and compares the two per channel.
  void ExpectCountedExactly(SimProcess& sim, const std::string& histogram, std::uint64_t events) {
    ASSERT_TRUE(sim.WaitForLine("events sent: " + std::to_string(events), seconds(60)));
    const auto sent = ReadHistogram(histogram);
    ASSERT_TRUE(sent.has_value());
    ASSERT_TRUE(WaitFor([&] { return bytesDelivered.load() >= events; }, seconds(60)))
        << bytesDelivered.load() << " of " << events;
    EXPECT_EQ(bytesDelivered.load(), events);
    std::uint64_t total = 0;
    for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c) {
      EXPECT_EQ(spectrum[c].load(), (*sent)[c]) << "channel " << c;
      total += (*sent)[c];
    }
    EXPECT_EQ(total, events);
    EXPECT_EQ(spectrum[0].load(), 0);
    EXPECT_FALSE(lineError.load());
    EXPECT_FALSE(countOverflow.load());
  }
  ScratchDirectory dir_;
};

TEST_F(SimLinkTest, UnpacedEventsAreCountedExactly) {
  const std::string histogram = dir_.File("histogram");
  SimProcess sim(
      {"--hold", "--unpaced", "--events", "40000", "--seed", "7", "--histogram", histogram});
  UseDevice(sim.path());
  OpenSerialPort();
  ASSERT_FALSE(SerialPortOpenFailed());
  acquiring = true;
  sim.Signal(SIGUSR1);
  ExpectCountedExactly(sim, histogram, 40000);
}

TEST_F(SimLinkTest, PacedEventsAreCountedExactlyAtNoMoreThanTheLineRate) {
  const std::string histogram = dir_.File("histogram");
  SimProcess sim({"--hold", "--rate", "1000", "--events", "60", "--histogram", histogram});
  UseDevice(sim.path());
  OpenSerialPort();
  acquiring = true;
  const auto start = std::chrono::steady_clock::now();
  sim.Signal(SIGUSR1);
  ExpectCountedExactly(sim, histogram, 60);
  // 60 bytes at least one byte time (1/120 s) apart take 59 byte times at least.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(59 * 8333));
}

TEST_F(SimLinkTest, CommandsReachTheSimulator) {
  SimProcess sim({"--rate", "0"});
  UseDevice(sim.path());
  OpenSerialPort();
  SendByte(0xF5);
  SendByte(90);
  EXPECT_TRUE(sim.WaitForLine("CMD_SET_SENSITIVITY 90 (1.50)", seconds(10))) << sim.Output();
  SendByte(0x41);
  EXPECT_TRUE(sim.WaitForLine("unknown command 0x41", seconds(10))) << sim.Output();
}

TEST_F(SimLinkTest, MemoryReadOutBringsTheStoredSpectrum) {
  std::array<std::uint16_t, SPECTRUM_WORDS> stored{};
  for (std::size_t w = 0; w < stored.size(); ++w)
    stored[w] = static_cast<std::uint16_t>(w * 251 + 17);
  stored[0] = 1234;
  const std::string spc = dir_.File("stored.SPC");
  {
    std::ofstream out(spc, std::ios::binary);
    for (const std::uint16_t w : stored) {
      out.put(static_cast<char>(w & 0xFF));  // least significant byte first
      out.put(static_cast<char>(w >> 8));
    }
  }
  SimProcess sim({"--rate", "0", "--unpaced", "--spc", spc});
  UseDevice(sim.path());
  OpenSerialPort();
  readoutIndex = 0;
  readoutPhase = 0;
  readoutMode = true;
  acquiring = true;
  SendByte(0x37);
  ASSERT_TRUE(sim.WaitForLine("CMD_READ_MEMORY start", seconds(10))) << sim.Output();
  ASSERT_TRUE(WaitFor([] { return readoutDone.load(); }, seconds(20)));
  for (std::size_t w = 0; w < stored.size(); ++w)
    EXPECT_EQ(spectrum[w].load(), stored[w]) << "word " << w;
  EXPECT_EQ(bytesDelivered.load(), 516u);
}

TEST_F(SimLinkTest, DeviceThatGoesAwayIsTakenUpAgain) {
  const std::string link = dir_.File("instrument");
  const std::string histogram = dir_.File("histogram");
  auto first =
      std::make_unique<SimProcess>(std::vector<std::string>{"--rate", "0", "--link", link});
  UseDevice(link);
  OpenSerialPort();
  ASSERT_TRUE(SerialDeviceConnected());

  first.reset();  // its pseudo-terminal closes and the link goes
  ASSERT_TRUE(WaitFor([] { return lineError.load(); }, seconds(10)));
  EXPECT_FALSE(SerialDeviceConnected());
  EXPECT_TRUE(SerialLineDown()) << "the port was told";
  lineError = false;

  SimProcess second(
      {"--hold", "--unpaced", "--events", "500", "--histogram", histogram, "--link", link});
  ASSERT_TRUE(WaitFor([] { return SerialDeviceOpenCount() == 2; }, seconds(10)));
  EXPECT_TRUE(SerialDeviceConnected());
  EXPECT_TRUE(WaitFor([] { return !SerialLineDown(); }, seconds(10)));
  acquiring = true;
  second.Signal(SIGUSR1);
  ExpectCountedExactly(second, histogram, 500);
  SendByte(0xF5);
  SendByte(60);
  EXPECT_TRUE(second.WaitForLine("CMD_SET_SENSITIVITY 60 (1.00)", seconds(10))) << second.Output();
}

// Waits until someone closes `path` after writing or opening it for writing;
// the watch `inotify` reports it.
bool WaitForClose(int inotify, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = read(inotify, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_CLOSE_WRITE) != 0) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{inotify, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

// The device comes back while another program holds it locked: the reader is
// refused and tries again, and takes the device, with its lock, once the other
// lets go.
TEST_F(SimLinkTest, DeviceBackButLockedIsTakenUpOnceTheOtherLetsGo) {
  const std::string link = dir_.File("instrument");
  auto first =
      std::make_unique<SimProcess>(std::vector<std::string>{"--rate", "0", "--link", link});
  UseDevice(link);
  OpenSerialPort();
  ASSERT_TRUE(SerialDeviceConnected());
  first.reset();
  ASSERT_TRUE(WaitFor([] { return lineError.load(); }, seconds(10)));

  PseudoTerminal next;
  const int other = open(next.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify, 0);
  ASSERT_GE(inotify_add_watch(inotify, next.slavePath().c_str(), IN_CLOSE_WRITE), 0);
  ASSERT_EQ(symlink(next.slavePath().c_str(), link.c_str()), 0);

  // Every close of the device now is a refused attempt of the reader: the
  // other program keeps its descriptor.
  EXPECT_TRUE(WaitForClose(inotify, seconds(10))) << "the reader tried the device";
  EXPECT_TRUE(WaitForClose(inotify, seconds(10))) << "and tried again";
  EXPECT_EQ(SerialDeviceOpenCount(), 1u);
  EXPECT_FALSE(SerialDeviceConnected());

  close(other);
  ASSERT_TRUE(WaitFor([] { return SerialDeviceOpenCount() == 2; }, seconds(10)));
  EXPECT_TRUE(SerialDeviceConnected());
  const int third = open(next.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(third, 0);
  EXPECT_NE(flock(third, LOCK_EX | LOCK_NB), 0) << "the reopened device is locked again";
  close(third);
  close(inotify);
  CloseSerialPort();
  unlink(link.c_str());
}

}  // namespace
}  // namespace spectro::test
