// The serial port on a real pseudo-terminal through the tty device: the line
// the kernel is given, exclusive use, discarded old input, received bytes with
// their status, bytes held back while the port is masked, sending, and a device
// that cannot be opened, is held by another program or goes away. In the
// virtual machine the same tests run on a real serial device (TestLine).
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "port/port_io.h"
#include "port/serial_port.h"
#include "port/tty/tty_device.h"
#include "port/tty/tty_line.h"
#include "port/uart_registers.h"
#include "program/exposure_clock.h"
#include "program/live_measurement.h"
#include "program/send_byte.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/instrumentation.h"
#include "support/process.h"
#include "support/pseudo_terminal.h"
#include "support/state_fixture.h"
#include "tty_fixture.h"

namespace spectro::test {
namespace {

using std::chrono::seconds;

const ShortString kWriteError = "rs232 write error";

void WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// More than the far end's output buffer takes at once: written as it goes out.
bool WriteAllAsItGoes(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  return WaitFor(
      [&] {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        return done == bytes.size();
      },
      seconds(60));
}

// Bytes waiting to be read on `fd`.
int Waiting(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// Bytes the driver has received on the device so far, or -1 where it keeps
// no count (a pseudo-terminal).
long long DriverReceived(int fd) {
  serial_icounter_struct counters{};
  return ioctl(fd, TIOCGICOUNT, &counters) == 0 ? counters.rx : -1;
}

class TtyDeviceTest : public TtyTest {
 protected:
  void SetUp() override {
    TtyTest::SetUp();
    line_ = std::make_unique<TestLine>();
    UseDevice(line_->device());
  }
  // A descriptor of the test's own on the device: root passes TIOCEXCL.
  int OpenOwn() const {
    return open(line_->device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  // The settings the driver holds for the device.
  termios DeviceSettings() const {
    termios t{};
    const int own = OpenOwn();
    EXPECT_GE(own, 0);
    EXPECT_EQ(tcgetattr(own, &t), 0);
    if (own >= 0) close(own);
    return t;
  }
  std::unique_ptr<TestLine> line_;
};

struct FlagCase {
  const char* name;
  tcflag_t termios::*field;
  tcflag_t bits;
  bool set;
  friend void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }
};

class TtyLineTest : public TtyDeviceTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(TtyLineTest, LineIsSetUpAsTheRegistersSay) {
  OpenSerialPort();
  ASSERT_FALSE(SerialPortOpenFailed());
  const termios t = DeviceSettings();
  const FlagCase& c = GetParam();
  EXPECT_EQ((t.*c.field & c.bits) == c.bits, c.set) << std::oct << (t.*c.field);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, TtyLineTest,
    ::testing::Values(FlagCase{"EightDataBits", &termios::c_cflag, CS8, true},
                      FlagCase{"NoParity", &termios::c_cflag, PARENB, false},
                      FlagCase{"OneStopBit", &termios::c_cflag, CSTOPB, false},
                      FlagCase{"ReceiverOn", &termios::c_cflag, CREAD, true},
                      FlagCase{"CarrierIgnored", &termios::c_cflag, CLOCAL, true},
                      FlagCase{"NoHardwareFlowControl", &termios::c_cflag, CRTSCTS, false},
                      FlagCase{"DtrKeptAtClose", &termios::c_cflag, HUPCL, false},
                      FlagCase{"NoSoftwareFlowControl", &termios::c_iflag, IXON, false},
                      FlagCase{"NoSoftwareFlowControlIn", &termios::c_iflag, IXOFF, false},
                      FlagCase{"ErrorsMarked", &termios::c_iflag, PARMRK | INPCK, true},
                      FlagCase{"ErrorsNotIgnored", &termios::c_iflag, IGNPAR, false},
                      FlagCase{"BreaksNotIgnored", &termios::c_iflag, IGNBRK, false},
                      FlagCase{"BreaksNoSignal", &termios::c_iflag, BRKINT, false},
                      FlagCase{"EighthBitKept", &termios::c_iflag, ISTRIP, false},
                      FlagCase{"NoCarriageReturnMapping", &termios::c_iflag, ICRNL, false},
                      FlagCase{"NotCanonical", &termios::c_lflag, ICANON, false},
                      FlagCase{"NoEcho", &termios::c_lflag, ECHO, false},
                      FlagCase{"NoSignals", &termios::c_lflag, ISIG, false},
                      FlagCase{"NoOutputProcessing", &termios::c_oflag, OPOST, false}),
    CaseName());

TEST_F(TtyDeviceTest, LineRunsAt1200Baud) {
  OpenSerialPort();
  const termios t = DeviceSettings();
  EXPECT_EQ(cfgetospeed(&t), B1200);
  EXPECT_EQ(cfgetispeed(&t), B1200);
}

TEST_F(TtyDeviceTest, DeviceIsHeldExclusively) {
  const int own = OpenOwn();
  ASSERT_GE(own, 0);
  OpenSerialPort();
  int exclusive = 0;
  EXPECT_EQ(ioctl(own, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  close(own);
}

// The line as the port sets it up: 1200 baud, 8N1, DTR on.
LineSettings PortLine() {
  LineSettings line;
  line.divisor = 96;
  line.lineControl = LCR_WORD_8_BITS;
  line.modemControl = MCR_DTR | MCR_OUT2;
  return line;
}

// What a second instance of the program does, and it runs as root here, for
// which TIOCEXCL counts for nothing: only the lock keeps it out.
TEST_F(TtyDeviceTest, SecondOpenIsRefusedWhileTheFirstHoldsTheDevice) {
  OpenSerialPort();
  ASSERT_TRUE(SerialDeviceConnected());
  std::string reason;
  const int second = OpenTtyLine(line_->device(), PortLine(), reason);
  EXPECT_LT(second, 0) << (geteuid() == 0 ? "as root" : "as a user");
  EXPECT_EQ(reason, "in use by another program");
  if (second >= 0) close(second);

  CloseSerialPort();
  reason.clear();
  const int after = OpenTtyLine(line_->device(), PortLine(), reason);
  EXPECT_GE(after, 0) << reason;
  if (after >= 0) close(after);
}

TEST_F(TtyDeviceTest, DeviceLockedByAnotherProgramIsAnOpenErrorUntilItLetsGo) {
  const int other = OpenOwn();
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(other, &before), 0);
  ::testing::internal::CaptureStderr();
  OpenSerialPort();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "cannot open serial device " + line_->device() + ": in use by another program\n");
  EXPECT_TRUE(SerialPortOpenFailed());
  termios after{};
  ASSERT_EQ(tcgetattr(other, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << "the refused open set nothing";
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  CloseSerialPort();

  close(other);
  ResetSerialPort();  // a new start of the program
  OpenSerialPort();
  EXPECT_FALSE(SerialPortOpenFailed());
  EXPECT_TRUE(SerialDeviceConnected());
}

TEST_F(TtyDeviceTest, InputThatWaitedBeforeIsDiscarded) {
  // Open, so that the device keeps what arrives: a serial port nobody holds
  // does not receive.
  const int own = OpenOwn();
  ASSERT_GE(own, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(own, &raw), 0);
  cfmakeraw(&raw);  // so that FIONREAD counts what waits, lines or not
  ASSERT_EQ(tcsetattr(own, TCSANOW, &raw), 0);
  WriteAll(line_->farEnd(), {'a', 'b', 'c'});
  ASSERT_TRUE(WaitFor([own] { return Waiting(own) == 3; }, seconds(10)));
  OpenSerialPort();
  acquiring = true;
  WriteAll(line_->farEnd(), {'d'});
  ASSERT_TRUE(WaitFor([] { return spectrum['d' + 1].load() == 1; }, seconds(10)));
  EXPECT_EQ(bytesDelivered.load(), 1u);
  EXPECT_EQ(spectrum['a' + 1].load(), 0);
  close(own);
}

// A pseudo-terminal marks no errors, but it doubles a data 0xFF all the same.
TEST_F(TtyDeviceTest, MarkedLookingBytesArriveAsCleanData) {
  OpenSerialPort();
  acquiring = true;
  WriteAll(line_->farEnd(), {0xFF, 0x00, 0x00, 0xFF, 0xFF});
  ASSERT_TRUE(WaitFor([] { return bytesDelivered.load() == 5; }, seconds(10)));
  EXPECT_EQ(spectrum[256].load(), 3);
  EXPECT_EQ(spectrum[1].load(), 2);
  EXPECT_FALSE(lineError.load());
}

TEST_F(TtyDeviceTest, BytesWaitWhileMaskedAndNoneIsDropped) {
  const int own = OpenOwn();
  ASSERT_GE(own, 0);
  OpenSerialPort();
  acquiring = true;
  PortWrite(0x21, 0xFF);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 200; ++i)
    bytes.push_back(static_cast<std::uint8_t>(i));
  const long long before = DriverReceived(own);
  WriteAll(line_->farEnd(), bytes);
  if (before < 0) {
    // A pseudo-terminal hands them over at once: the reader has taken them
    // from the kernel and waits at the closed gate.
    ASSERT_TRUE(WaitFor([own] { return Waiting(own) == 0; }, seconds(10)));
  } else {
    // A real line brings them in pieces: all have reached the driver, some
    // taken by the reader, which waits at the gate, the rest in the kernel.
    ASSERT_TRUE(WaitFor([&] { return DriverReceived(own) >= before + 200; }, seconds(10)));
  }
  EXPECT_EQ(bytesDelivered.load(), 0u);
  PortWrite(0x21, 0xB0);
  ASSERT_TRUE(WaitFor([] { return bytesDelivered.load() == 200; }, seconds(10)));
  for (std::size_t c = 1; c <= 200; ++c)
    ASSERT_EQ(spectrum[c].load(), 1) << "channel " << c;
  close(own);
}

TEST_F(TtyDeviceTest, ReleaseStopsTheReader) {
  OpenSerialPort();
  acquiring = true;
  CloseSerialPort();
  EXPECT_FALSE(SerialDeviceConnected());
  const int own = OpenOwn();
  ASSERT_GE(own, 0);
  WriteAll(line_->farEnd(), {'x'});
  std::uint8_t got = 0;
  EXPECT_TRUE(WaitFor([&] { return read(own, &got, 1) == 1; }, seconds(10)));
  EXPECT_EQ(got, 'x') << "the byte was left for whoever opens the line next";
  EXPECT_EQ(bytesDelivered.load(), 0u);
  EXPECT_EQ(spectrum['x' + 1].load(), 0);
  close(own);
}

TEST_F(TtyDeviceTest, SentBytesReachTheLine) {
  OpenSerialPort();
  SendByte(0xF5);
  SendByte(90);
  std::vector<std::uint8_t> got;
  ASSERT_TRUE(WaitFor(
      [&] {
        std::uint8_t buffer[16];
        pollfd p{line_->farEnd(), POLLIN, 0};
        if (poll(&p, 1, 0) == 1) {
          const ssize_t n = read(line_->farEnd(), buffer, sizeof buffer);
          if (n > 0) got.insert(got.end(), buffer, buffer + n);
        }
        return got.size() >= 2;
      },
      seconds(10)));
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0xF5, 90}));
  EXPECT_NE(messageLine.caption, kWriteError);
}

TEST_F(TtyDeviceTest, DeviceThatFailsSetsLineErrorAndIsLetGo) {
  if (!line_->pseudoTerminal()) GTEST_SKIP() << "a real line's far end closing is no failure";
  OpenSerialPort();
  ASSERT_TRUE(SerialDeviceConnected());
  line_.reset();  // the master closes: the slave hangs up
  ASSERT_TRUE(WaitFor([] { return lineError.load(); }, seconds(10)));
  EXPECT_FALSE(SerialDeviceConnected());
  SendByte(0x37);
  EXPECT_EQ(messageLine.caption, kWriteError);
}

// A stall of the whole process (here SIGSTOP) while the instrument sends: the
// bytes that came meanwhile wait in the kernel, and the main flow runs on
// before the reader does. A measurement stopped the moment the process goes
// on (as a target that the stall has passed ends it) has every one of them.
// The program's side runs in a child process, which stops itself; this test
// sends while it is stopped and lets it go on once the kernel holds them.
TEST_F(TtyDeviceTest, StopRightAfterAStallHasTheBytesTheKernelHeld) {
  const int own = OpenOwn();
  ASSERT_GE(own, 0);
  // Within what the kernel's line discipline holds, all of them there once
  // sent; on a UART's port (which the virtual machine does not pace) far more,
  // most of them in the driver's buffers behind it, which counts what it
  // received. (A USB adapter's driver stops taking bytes from the adapter
  // once the line discipline is full.)
  const bool pty = line_->pseudoTerminal();
  const bool uart = line_->device().rfind("/dev/ttyS", 0) == 0;
  const std::size_t sent = uart ? 20000 : 3000;
  const long long before = DriverReceived(own);
  std::array<int, 2> report{};
  ASSERT_EQ(pipe(report.data()), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    SetStartupValues();
    OpenSerialPort();
    StartExposureClock();
    acquiring = true;
    raise(SIGSTOP);
    ToggleMeasurement();  // the stop path, the first thing after the stall
    std::uint32_t counted = 0;
    for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
      counted += spectrum[c].load();
    static_cast<void>(write(report[1], &counted, sizeof counted));
    CloseSerialPort();
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  std::vector<std::uint8_t> bytes(sent);
  for (std::size_t i = 0; i < sent; ++i)
    bytes[i] = static_cast<std::uint8_t>(i % 250);
  const bool written = WriteAllAsItGoes(line_->farEnd(), bytes);
  const bool held =
      written && WaitFor(
                     [&] {
                       return pty ? Waiting(own) == static_cast<int>(sent)
                                  : DriverReceived(own) >= before + static_cast<long long>(sent);
                     },
                     seconds(60));
  kill(child, SIGCONT);
  std::uint32_t counted = 0;
  const ssize_t got = read(report[0], &counted, sizeof counted);
  close(report[0]);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(held) << "the kernel did not get the " << sent << " bytes";
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof counted)) << "the child ended with " << status;
  EXPECT_EQ(counted, sent);
  close(own);
}

// The number of a pseudo-terminal: 7 for /dev/pts/7.
int PseudoTerminalNumber(const std::string& path) {
  return std::stoi(path.substr(path.rfind('/') + 1));
}

// A pseudo-terminal whose master closed never comes back, and the kernel gives
// its number to the next one opened, anyone's; a reopen through the old name
// would take up that stranger's terminal and read its input away. While the
// device is away its number stays taken: new terminals, which get the lowest
// free numbers, pass over it.
TEST_F(TtyDeviceTest, LostPseudoTerminalsNumberGoesToNoOtherTerminal) {
  if (!line_->pseudoTerminal()) GTEST_SKIP() << "pseudo-terminals only";
  OpenSerialPort();
  const std::string lost = line_->device();
  line_.reset();
  ASSERT_TRUE(WaitFor([] { return lineError.load(); }, seconds(10)));
  std::vector<std::unique_ptr<PseudoTerminal>> strangers;
  do {
    strangers.push_back(std::make_unique<PseudoTerminal>());
    ASSERT_NE(strangers.back()->slavePath(), lost);
  } while (PseudoTerminalNumber(strangers.back()->slavePath()) < PseudoTerminalNumber(lost));
}

struct OpenFailure {
  const char* name;
  const char* device;
  const char* reason;
  friend void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }
};

class TtyOpenFailureTest : public TtyTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(TtyOpenFailureTest, OneLineNamesTheDeviceAndTheReason) {
  UseDevice(GetParam().device);
  ::testing::internal::CaptureStderr();
  OpenSerialPort();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("cannot open serial device ") +
                                                          GetParam().device + ": " +
                                                          GetParam().reason + "\n");
  EXPECT_TRUE(SerialPortOpenFailed());
  SendByte(0x37);
  EXPECT_EQ(messageLine.caption, kWriteError);
  CloseSerialPort();
}

INSTANTIATE_TEST_SUITE_P(Devices, TtyOpenFailureTest,
                         ::testing::Values(OpenFailure{"Missing", "/nonexistent/spectro-tty",
                                                       "No such file or directory"},
                                           OpenFailure{"NotATerminal", "/dev/null",
                                                       "not a terminal device"}),
                         CaseName());

}  // namespace
}  // namespace spectro::test
