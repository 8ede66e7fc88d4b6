// The serial port on the Win32 device, under Wine, against the instrument
// simulator: serial_probe.exe (a Windows program of the Windows build) runs
// with COM2 mapped to the simulator's pseudo-terminal and says what it
// received; the simulator says what it was sent. Live events counted exactly,
// commands on the wire, a memory read-out, a line that goes away and comes
// back under the same name, and reads that end empty on a line that stays.
// Wine runs only through scripts/wine-run.sh, inside unshare -m with a /dev
// that holds none of the host's serial devices.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/spectrum_format.h"
#include "support/file_bytes.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"
#include "win32/wine_program.h"

namespace spectro::test {
namespace {

using std::chrono::seconds;

constexpr auto kPatience = seconds(60);

// The probe's "channel C n" lines, channel 1..256 at index 1..256.
std::array<std::uint64_t, 257> ProbeChannels(const std::string& output) {
  std::array<std::uint64_t, 257> counts{};
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    std::size_t channel = 0;
    std::uint64_t count = 0;
    if (words >> word >> channel >> count && word == "channel" && channel >= 1 && channel <= 256) {
      counts[channel] = count;
    }
  }
  return counts;
}

class WineSerialTest : public ::testing::Test {
 protected:
  std::unique_ptr<WineProgram> Probe(const SimProcess& sim, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {WindowsProgram("serial_probe.exe")};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<WineProgram>(WineRunner(sim.path(), ""), argv);
  }

  // The probe's count of `events` equals the simulator's, channel by channel.
  void ExpectCountedExactly(WineProgram& probe, SimProcess& sim, std::uint64_t events) {
    ASSERT_TRUE(sim.WaitForLine("events sent: " + std::to_string(events), kPatience));
    ASSERT_EQ(probe.Wait(kPatience), 0) << probe.Output();
    EXPECT_TRUE(probe.WaitForLine("delivered " + std::to_string(events), seconds(1)))
        << probe.Output();
    EXPECT_TRUE(probe.WaitForLine("line error 0", seconds(1))) << probe.Output();
    sim.Stop();  // writes the histogram
    const auto sent = ReadHistogram(histogram_);
    ASSERT_TRUE(sent.has_value());
    const auto counted = ProbeChannels(probe.Output());
    for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
      EXPECT_EQ(counted[c], (*sent)[c]) << "channel " << c;
  }

  ScratchDirectory dir_;
  const std::string histogram_ = dir_.File("histogram");
};

TEST_F(WineSerialTest, UnpacedEventsAreCountedExactly) {
  SimProcess sim(
      {"--hold", "--unpaced", "--events", "3000", "--seed", "7", "--histogram", histogram_});
  auto probe = Probe(sim, {"count", "3000"});
  ASSERT_TRUE(probe->WaitForLine("open", kPatience)) << probe->Output();
  sim.Signal(SIGUSR1);
  ExpectCountedExactly(*probe, sim, 3000);
}

// Every byte value reaches the simulator as sent: the sensitivity command and
// an unknown one.
TEST_F(WineSerialTest, CommandsReachTheSimulator) {
  SimProcess sim({"--rate", "0"});
  auto probe = Probe(sim, {"send", "245", "90", "65"});  // 0xF5 90, then 0x41
  ASSERT_EQ(probe->Wait(kPatience), 0) << probe->Output();
  EXPECT_TRUE(sim.WaitForLine("CMD_SET_SENSITIVITY 90 (1.50)", seconds(10))) << sim.Output();
  EXPECT_TRUE(sim.WaitForLine("unknown command 0x41", seconds(10))) << sim.Output();
}

TEST_F(WineSerialTest, MemoryReadOutBringsTheStoredSpectrum) {
  SpectrumWords stored{};
  for (std::size_t w = 0; w < stored.size(); ++w)
    stored[w] = static_cast<std::uint16_t>(w * 251 + 17);  // every byte value in both halves
  const std::string spc = dir_.File("stored.SPC");
  WriteBytes(spc, SpcFileBytes(stored));
  SimProcess sim({"--rate", "0", "--unpaced", "--spc", spc});
  auto probe = Probe(sim, {"readout"});
  ASSERT_EQ(probe->Wait(kPatience), 0) << probe->Output();
  EXPECT_TRUE(sim.WaitForLine("CMD_READ_MEMORY start", seconds(1))) << sim.Output();
  for (std::size_t w = 0; w < stored.size(); ++w) {
    EXPECT_TRUE(probe->WaitForLine("word " + std::to_string(w) + " " + std::to_string(stored[w]),
                                   seconds(0)))
        << "word " << w;
  }
}

// Without a COM2 the port says so in one line naming it, and the program goes
// on without it.
TEST_F(WineSerialTest, AMissingPortIsNamedOnStderr) {
  WineProgram probe(WineRunner("", ""), {WindowsProgram("serial_probe.exe"), "send", "65"});
  EXPECT_EQ(probe.Wait(kPatience), 1);
  EXPECT_TRUE(probe.WaitForLine("open failed", seconds(0))) << probe.Output();
  const std::string prefix = "cannot open serial device \\\\.\\COM2: ";
  EXPECT_EQ(probe.Errors().rfind(prefix, 0), 0u) << probe.Errors();
  EXPECT_GT(probe.Errors().size(), prefix.size() + 1) << "a reason follows";
  EXPECT_EQ(std::count(probe.Errors().begin(), probe.Errors().end(), '\n'), 1) << probe.Errors();
}

// The simulator ends (its pseudo-terminal closes: ReadFile fails with 109) and
// a new one comes up behind the same name: the loss is seen, the port taken
// up again, and its events counted exactly.
TEST_F(WineSerialTest, PortThatGoesAwayIsTakenUpAgain) {
  const std::string link = dir_.File("instrument");
  auto first =
      std::make_unique<SimProcess>(std::vector<std::string>{"--rate", "0", "--link", link});
  auto probe = std::make_unique<WineProgram>(
      WineRunner(link, ""),
      std::vector<std::string>{WindowsProgram("serial_probe.exe"), "lost", "500"});
  ASSERT_TRUE(probe->WaitForLine("open", kPatience)) << probe->Output();
  first.reset();  // its pseudo-terminal closes and the link goes
  ASSERT_TRUE(probe->WaitForLine("lost", kPatience)) << probe->Output();

  SimProcess second(
      {"--hold", "--unpaced", "--events", "500", "--histogram", histogram_, "--link", link});
  ASSERT_TRUE(probe->WaitForLine("back", kPatience)) << probe->Output();
  second.Signal(SIGUSR1);
  ExpectCountedExactly(*probe, second, 500);
}

// Reads that end with nothing at once, on a port that is there (as a driver
// that returns early makes them): the pseudo-terminal in canonical mode ends a
// read at each end-of-file character, and Wine fails it with 109. The driver
// still answers for the port, so it is no loss: no error, no reopen, and the
// bytes after them are counted exactly.
TEST_F(WineSerialTest, EmptyReadsOnAPortThatStaysAreNoLoss) {
  constexpr int kEmptyReads = 3;
  constexpr int kEvents = 300;
  PseudoTerminal line;
  const int slave = open(line.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  auto probe = std::make_unique<WineProgram>(
      WineRunner(line.slavePath(), ""),
      std::vector<std::string>{WindowsProgram("serial_probe.exe"), "quiet",
                               std::to_string(kEmptyReads), std::to_string(kEvents)});
  ASSERT_TRUE(probe->WaitForLine("open", kPatience)) << probe->Output();
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  termios canonical = raw;
  canonical.c_lflag |= ICANON;
  canonical.c_cc[VEOF] = '\x04';
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &canonical), 0);
  const std::string ends(kEmptyReads, '\x04');
  ASSERT_EQ(write(line.master(), ends.data(), ends.size()), static_cast<ssize_t>(ends.size()));
  ASSERT_TRUE(probe->WaitForLine("quiet", kPatience)) << probe->Output();
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);

  std::string events;
  for (int i = 0; i < kEvents; ++i)
    events += static_cast<char>(i % 256);
  ASSERT_EQ(write(line.master(), events.data(), events.size()),
            static_cast<ssize_t>(events.size()));
  ASSERT_EQ(probe->Wait(kPatience), 0) << probe->Output();
  EXPECT_TRUE(probe->WaitForLine("line error 0", seconds(0))) << probe->Output();
  EXPECT_TRUE(probe->WaitForLine("opens 1", seconds(0))) << probe->Output();
  const auto counted = ProbeChannels(probe->Output());
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    EXPECT_EQ(counted[c], c <= kEvents % 256 ? 2u : 1u) << "channel " << c;
  close(slave);
}

}  // namespace
}  // namespace spectro::test
