// The instrument simulator on its own: the test reads and writes its
// pseudo-terminal as a program would, byte by byte.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::seconds;

// The program's end of the simulator's line.
class LineEnd {
 public:
  explicit LineEnd(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~LineEnd() {
    if (fd_ >= 0) close(fd_);
  }
  LineEnd(const LineEnd&) = delete;
  LineEnd& operator=(const LineEnd&) = delete;

  bool ok() const { return fd_ >= 0; }
  void Send(const Bytes& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything that is waiting now.
  void Drain() {
    std::uint8_t buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      received_.insert(received_.end(), buffer, buffer + n);
    }
  }
  // Waits until at least `count` bytes have come.
  bool Receive(std::size_t count, std::chrono::milliseconds timeout = seconds(20)) {
    return WaitFor(
        [&] {
          Drain();
          return received_.size() >= count;
        },
        timeout);
  }
  const Bytes& received() const { return received_; }

 private:
  int fd_;
  Bytes received_;
};

using Memory = std::array<std::uint16_t, 257>;

Bytes TransferOf(const Memory& memory) {
  Bytes bytes;
  for (const std::uint16_t w : memory) {
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
  }
  bytes.push_back(0xFF);
  bytes.push_back(0xFF);
  return bytes;
}

class InstrumentSimTest : public ::testing::Test {
 protected:
  // A stored spectrum with distinct high and low bytes in every word.
  std::string WriteSpc() {
    for (std::size_t w = 0; w < memory_.size(); ++w)
      memory_[w] = static_cast<std::uint16_t>(0x0100 * (w % 200) + (255 - w % 256));
    const std::string path = dir_.File("memory.SPC");
    std::ofstream out(path, std::ios::binary);
    for (const std::uint16_t w : memory_) {
      out.put(static_cast<char>(w & 0xFF));
      out.put(static_cast<char>(w >> 8));
    }
    return path;
  }
  ScratchDirectory dir_;
  Memory memory_{};
};

TEST_F(InstrumentSimTest, HelpNamesTheOptions) {
  const std::string help = RunAndCapture({SPECTRO_INSTRUMENT_SIM, "--help"});
  for (const char* option :
       {"--link", "--device", "--socket", "--rate", "--seed", "--unpaced", "--events", "--spc",
        "--drop-byte", "--ffff-word", "--raw", "--histogram"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST_F(InstrumentSimTest, BadOptionIsRefused) {
  SpawnOptions options;
  options.captureOutput = true;
  ChildProcess child = Spawn({SPECTRO_INSTRUMENT_SIM, "--rate", "fast"}, options);
  EXPECT_EQ(WaitExit(child, seconds(10)), 2);
  Stop(child);
}

TEST_F(InstrumentSimTest, TransferIsTheStoredSpectrumHighByteFirstThenTheTerminator) {
  SimProcess sim({"--rate", "0", "--unpaced", "--spc", WriteSpc()});
  LineEnd line(sim.path());
  ASSERT_TRUE(line.ok());
  line.Send({0x37});
  ASSERT_TRUE(line.Receive(516));
  EXPECT_EQ(line.received(), TransferOf(memory_));
  EXPECT_TRUE(sim.WaitForLine("CMD_READ_MEMORY start", seconds(10))) << sim.Output();
}

struct FaultCase {
  const char* name;
  std::vector<std::string> options;
  std::size_t length;
  std::size_t droppedIndex;  // 516 = none
  std::optional<std::size_t> ffffWord;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class TransferFaultTest : public InstrumentSimTest,
                          public ::testing::WithParamInterface<FaultCase> {};

TEST_P(TransferFaultTest, FaultShowsInTheTransfer) {
  std::vector<std::string> options = {"--rate", "0", "--unpaced", "--spc", WriteSpc()};
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  SimProcess sim(options);
  LineEnd line(sim.path());
  line.Send({0x37});
  // The end of the transfer: the terminator, then nothing that follows it.
  sim.WaitForLine("CMD_READ_MEMORY start", seconds(10));
  ASSERT_TRUE(line.Receive(GetParam().length));
  Memory memory = memory_;
  if (GetParam().ffffWord) memory[*GetParam().ffffWord] = 0xFFFF;
  Bytes expected = TransferOf(memory);
  if (GetParam().droppedIndex < expected.size())
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(GetParam().droppedIndex));
  EXPECT_EQ(line.received(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TransferFaultTest,
    ::testing::Values(FaultCase{"DropByte3", {"--drop-byte", "3"}, 515, 3, std::nullopt},
                      FaultCase{"DropLastByte", {"--drop-byte", "515"}, 515, 515, std::nullopt},
                      FaultCase{"FfffWord100", {"--ffff-word", "100"}, 516, 516, 100}),
    CaseName());

TEST_F(InstrumentSimTest, SecondCommandStopsTheTransfer) {
  SimProcess sim({"--rate", "0", "--spc", WriteSpc()});  // paced: 4.3 s for all of it
  LineEnd line(sim.path());
  line.Send({0x37});
  ASSERT_TRUE(line.Receive(6));
  line.Send({0x37});
  ASSERT_TRUE(sim.WaitForLine("CMD_READ_MEMORY stop", seconds(10))) << sim.Output();
  // Whatever follows the sensitivity command was sent after the stop.
  line.Send({0xF5, 0x3C});
  ASSERT_TRUE(sim.WaitForLine("CMD_SET_SENSITIVITY 60 (1.00)", seconds(10))) << sim.Output();
  line.Drain();
  const Bytes& got = line.received();
  ASSERT_LT(got.size(), 516u);
  const Bytes full = TransferOf(memory_);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin())) << "a prefix of the transfer";
}

TEST_F(InstrumentSimTest, LiveEventsPauseDuringATransfer) {
  SimProcess sim({"--rate", "100", "--seed", "3", "--spc", WriteSpc()});
  LineEnd line(sim.path());
  ASSERT_TRUE(line.Receive(3));  // live events are coming
  line.Send({0x37});
  const Bytes transfer = TransferOf(memory_);
  ASSERT_TRUE(WaitFor(
      [&] {
        line.Drain();
        const Bytes& got = line.received();
        return std::search(got.begin(), got.end(), transfer.begin(), transfer.end()) != got.end();
      },
      seconds(30)))
      << "the 516 bytes of the transfer come without an event among them";
}

TEST_F(InstrumentSimTest, RawBytesFromAFileGoOutAsTheyAre) {
  const Bytes raw = {0x00, 0xFF, 0xFF, 0x12, 0x37, 0xF5, 0x00};
  const std::string path = dir_.File("raw.bin");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  SimProcess sim({"--rate", "0", "--raw", path});
  LineEnd line(sim.path());
  ASSERT_TRUE(line.Receive(raw.size()));
  EXPECT_EQ(line.received(), raw);
}

// The same seed gives the same events, another seed others; the count per
// channel at the end is the count of what went out.
TEST_F(InstrumentSimTest, SeededEventsRepeatAndAreCountedPerChannel) {
  const auto run = [](const char* seed, const std::string& histogram) {
    SimProcess sim({"--unpaced", "--events", "3000", "--seed", seed, "--histogram", histogram});
    LineEnd line(sim.path());
    EXPECT_TRUE(sim.WaitForLine("events sent: 3000", seconds(20))) << sim.Output();
    line.Drain();
    return line.received();
  };
  const Bytes first = run("11", dir_.File("h1"));
  const Bytes again = run("11", dir_.File("h2"));
  const Bytes other = run("12", dir_.File("h3"));
  ASSERT_EQ(first.size(), 3000u) << "nothing after the last event";
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);

  const auto histogram = ReadHistogram(dir_.File("h1"));
  ASSERT_TRUE(histogram.has_value());
  std::array<std::uint64_t, 257> counted{};
  for (const std::uint8_t b : first)
    ++counted[b + 1u];
  EXPECT_EQ(*histogram, counted);
  // A spectrum with peaks: the busiest channel has many times the mean.
  const auto busiest = *std::max_element(counted.begin(), counted.end());
  EXPECT_GT(busiest, 5u * 3000u / 256u);
}

TEST_F(InstrumentSimTest, LinkIsMadeAndRemovedAtTheEnd) {
  const std::string link = dir_.File("instrument");
  {
    SimProcess sim({"--rate", "0", "--link", link});
    EXPECT_EQ(sim.path(), link);
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target).rfind("/dev/pts/", 0), 0u) << target;
    sim.Stop();
  }
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0);
}

// Given a device, it drives that instead of a pseudo-terminal of its own; a
// pseudo-terminal of the test's stands in for the serial port here.
TEST_F(InstrumentSimTest, DrivesADeviceItIsGiven) {
  PseudoTerminal port;
  const Bytes raw = {0x01, 0x02, 0x03};
  const std::string path = dir_.File("raw.bin");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  SimProcess sim({"--rate", "0", "--raw", path, "--device", port.slavePath()});
  EXPECT_EQ(sim.path(), port.slavePath());
  Bytes got;
  ASSERT_TRUE(WaitFor(
      [&] {
        std::uint8_t buffer[16];
        pollfd p{port.master(), POLLIN, 0};
        if (poll(&p, 1, 0) == 1) {
          const ssize_t n = read(port.master(), buffer, sizeof buffer);
          if (n > 0) got.insert(got.end(), buffer, buffer + n);
        }
        return got.size() >= raw.size();
      },
      seconds(10)));
  EXPECT_EQ(got, raw);
  const std::uint8_t command[] = {0xF5, 0x1E};
  ASSERT_EQ(write(port.master(), command, sizeof command), 2);
  EXPECT_TRUE(sim.WaitForLine("CMD_SET_SENSITIVITY 30 (0.50)", seconds(10))) << sim.Output();
}

// A listening Unix socket, as a virtual machine's serial port offers it.
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd_, 1) == 0;
  }
  ~ListeningSocket() {
    if (fd_ >= 0) close(fd_);
  }
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;
  bool ok() const { return ok_; }
  int Accept() { return accept(fd_, nullptr, nullptr); }

 private:
  int fd_;
  bool ok_ = false;
};

// Connected to a socket, which has no baud rate, it still paces its events one
// byte time apart at least; commands come back the same way, and it ends with
// its count when the other side closes.
TEST_F(InstrumentSimTest, OnASocketItPacesAndEndsWhenTheSocketCloses) {
  constexpr int kEvents = 24;
  constexpr std::int64_t kByteTimeNanos = 1'000'000'000 / 120;
  const std::string path = dir_.File("port.sock");
  const std::string times = dir_.File("times");
  ListeningSocket port(path);
  ASSERT_TRUE(port.ok());
  SimProcess sim({"--socket", path, "--rate", "100000", "--events", std::to_string(kEvents),
                  "--times", times});
  EXPECT_EQ(sim.path(), path);
  const int line = port.Accept();
  ASSERT_GE(line, 0);
  ASSERT_TRUE(sim.WaitForLine("events sent: " + std::to_string(kEvents), seconds(20)));
  std::uint8_t buffer[64];
  std::size_t received = 0;
  pollfd p{line, POLLIN, 0};
  while (received < kEvents && poll(&p, 1, 10000) == 1) {
    const ssize_t n = read(line, buffer, sizeof buffer);
    if (n <= 0) break;
    received += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(received, static_cast<std::size_t>(kEvents));
  std::ifstream in(times);
  std::vector<std::int64_t> sent;
  for (std::int64_t t = 0; in >> t;)
    sent.push_back(t);
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kEvents));
  for (std::size_t i = 1; i < sent.size(); ++i)
    EXPECT_GE(sent[i] - sent[i - 1], kByteTimeNanos) << "event " << i;

  const std::uint8_t command[] = {0xF5, 0x1E};
  ASSERT_EQ(write(line, command, sizeof command), 2);
  EXPECT_TRUE(sim.WaitForLine("CMD_SET_SENSITIVITY 30 (0.50)", seconds(10))) << sim.Output();
  close(line);
  EXPECT_EQ(WaitExit(sim.child(), seconds(10)), 0) << "it ends when the socket closes";
}

TEST_F(InstrumentSimTest, SignalEndsItWithTheCount) {
  const std::string histogram = dir_.File("histogram");
  SimProcess sim({"--rate", "0", "--histogram", histogram});
  sim.Stop();
  EXPECT_NE(sim.Output().find("events sent: 0"), std::string::npos) << sim.Output();
  EXPECT_TRUE(ReadHistogram(histogram).has_value());
}

}  // namespace
}  // namespace spectro::test
