// The programs on their default devices, the guest's 8250 UARTs (COM2: ttyS1
// at 0x2F8, IRQ 3; COM1: ttyS0 at 0x3F8, IRQ 4), with the simulator on the
// host side of the port: exact counts, the two commands, the modem lines and
// settings as the driver reads them back, and a break on the line.
#include <sys/ioctl.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "e2e/link_command_checks.h"
#include "files/spectrum_format.h"
#include "program/program.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/process.h"
#include "support/sim_process.h"
#include "vm/driver_view.h"
#include "vm/host_requests.h"
#include "vm/vm_fixture.h"

namespace spectro::test {
namespace {

// The line as the program must leave it with the driver while it holds it,
// read through the program's own descriptor, and in the 8250 driver's view.
void ExpectLineHeldAsSetUp(pid_t program, const std::string& device, int uartLine) {
  const DeviceProbe probe(program, device);
  ASSERT_GE(probe.fd(), 0) << device;
  const auto lines = probe.ModemLines();
  ASSERT_TRUE(lines.has_value()) << "TIOCMGET on " << device;
  EXPECT_NE(*lines & TIOCM_DTR, 0) << "DTR on";
  EXPECT_EQ(*lines & TIOCM_RTS, 0) << "RTS off";
  const auto t = probe.Settings();
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(cfgetispeed(&*t), B1200);
  EXPECT_EQ(cfgetospeed(&*t), B1200);
  EXPECT_EQ(t->c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t->c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u) << std::oct << t->c_cflag;
  EXPECT_EQ(t->c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ(t->c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | IGNBRK | BRKINT),
            0u)
      << std::oct << t->c_iflag;
  EXPECT_EQ(t->c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t->c_oflag & OPOST, 0u);
  EXPECT_EQ(t->c_cc[VMIN], 1);
  int exclusive = 0;
  EXPECT_EQ(ioctl(probe.fd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  const auto uart = ReadUartInfo(uartLine);
  ASSERT_TRUE(uart.has_value());
  EXPECT_TRUE(uart->dtr);
  EXPECT_FALSE(uart->rts);
}

std::string WriteStoredSpectrum(const ScratchDirectory& files, SpectrumWords& stored) {
  stored = StoredSpectrum();
  const std::string path = files.File("stored.SPC");
  WriteBytes(path, SpcFileBytes(stored));
  return path;
}

struct PortCase {
  const char* name;
  VmPort port;
  const std::string* program;
  int uartLine;  // in /proc/tty/driver/serial
  int events;
  bool commands;  // F8 and F9 as well
  friend void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }
};

class DefaultPortTest : public VmTest, public ::testing::WithParamInterface<PortCase> {};

// Every event the host sends while counting is on is counted in its channel;
// F8 brings the stored spectrum word for word, F9 1.5 sends 0xF5 and 90; the
// driver counts exactly those bytes, and no overrun; DTR stays on after the end.
TEST_P(DefaultPortTest, OnTheRealUartEverythingArrivesAndDtrStaysOn) {
  const PortCase& c = GetParam();
  const std::string histogram = files_.File("histogram");
  SpectrumWords stored{};
  const std::string spc = WriteStoredSpectrum(files_, stored);
  HostSim sim(c.port, {"--hold", "--rate", "100", "--events", std::to_string(c.events),
                       "--histogram", histogram, "--spc", spc});
  const auto before = ReadUartInfo(c.uartLine);
  ASSERT_TRUE(before.has_value());
  ProgramWindow window({}, *c.program, {"SPECTRO_DEVICE"});
  ExpectLineHeldAsSetUp(window.program().pid, c.port.device, c.uartLine);

  StartAndRelease(window, sim, c.events);
  window.Keys({"F3"});
  ASSERT_TRUE(window.WaitForText(messageLine, "Measurement terminated", VM_PATIENCE));
  const auto live = window.SaveSpectrum("LIVE");
  ASSERT_TRUE(live.has_value());
  const auto sent = ReadHistogram(histogram);
  ASSERT_TRUE(sent.has_value());
  for (std::size_t ch = 1; ch < SPECTRUM_WORDS; ++ch)
    ASSERT_EQ((*live)[ch], (*sent)[ch]) << "channel " << ch;
  long received = c.events;
  long transmitted = 0;

  if (c.commands) {
    window.Keys({"F8"});
    ASSERT_TRUE(sim.WaitForLine("CMD_READ_MEMORY start", VM_PATIENCE)) << sim.Output();
    ASSERT_TRUE(window.WaitForText(messageLine, "RS-reading done", VM_PATIENCE));
    const auto memory = window.SaveSpectrum("MEMORY");
    ASSERT_TRUE(memory.has_value());
    EXPECT_EQ(*memory, stored);
    window.Keys({"F9"});
    window.Type("1.5");
    window.Keys({"Return"});
    EXPECT_TRUE(sim.WaitForLine("CMD_SET_SENSITIVITY 90 (1.50)", VM_PATIENCE)) << sim.Output();
    EXPECT_TRUE(window.WaitForText(messageLine, "Sens =  1.50 10-4 m3/Bq/s", VM_PATIENCE));
    EXPECT_EQ(sim.CountLines("CMD_READ_MEMORY start"), 1u);
    EXPECT_EQ(sim.Output().find("unknown command"), std::string::npos) << sim.Output();
    received += static_cast<long>(2 * (SPECTRUM_WORDS + 1));  // the words, the terminator
    transmitted += 3;                                         // 0x37, then 0xF5 and 90
  }
  EXPECT_EQ(window.End(), EXIT_AFTER_SHUTDOWN);

  // The driver's own view, with no one holding the port any more.
  const auto after = ReadUartInfo(c.uartLine);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->rx - before->rx, received);
  EXPECT_EQ(after->tx - before->tx, transmitted);
  EXPECT_EQ(after->overruns, before->overruns);
  EXPECT_TRUE(after->dtr) << "DTR stays on after the program ends";
  EXPECT_FALSE(after->rts);
}

INSTANTIATE_TEST_SUITE_P(Ports, DefaultPortTest,
                         ::testing::Values(PortCase{"Com2", VM_COM2, &SPECTRO_COM2, 1, 150, true},
                                           PortCase{"Com1", VM_COM1, &SPECTRO_COM1, 0, 40, false}),
                         CaseName());

using BreakTest = VmTest;

// A break from the host reaches the driver (its brk count), is one receive
// error on the screen, and the measurement goes on counting; the stop keeps
// the error in view.
TEST_F(BreakTest, BreakDuringAMeasurementIsOneReceiveErrorAndTheRunGoesOn) {
  HostSim sim(VM_COM2, {"--rate", "40"});
  ProgramWindow window({}, SPECTRO_COM2, {"SPECTRO_DEVICE"});
  window.Keys({"F3"});
  window.Type("0");
  window.Keys({"Return"});
  ASSERT_TRUE(window.WaitForText(messageLine, "Press F3 to stop", VM_PATIENCE));
  ASSERT_TRUE(window.WaitForScreen(
      [](const RgbImage& screen) {
        return !PanelShows(screen, sumField, LabelledNumber("Sum=", 0, 8));
      },
      VM_PATIENCE));
  const auto before = ReadUartInfo(1);
  ASSERT_TRUE(before.has_value());

  Qmp("chardev-send-break", R"({"id": "com2"})");
  ASSERT_TRUE(window.WaitForError(messageLine, "Data receiving error", VM_PATIENCE));
  const auto after = ReadUartInfo(1);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->brk - before->brk, 1);

  const auto withError = window.Screenshot();
  ASSERT_TRUE(withError.has_value());
  EXPECT_TRUE(window.WaitForScreen(
      [&](const RgbImage& screen) {
        return !PanelPixelsEqual(screen, *withError, sumField) &&
               !PanelPixelsEqual(screen, *withError, exposField);
      },
      VM_PATIENCE))
      << "counting and the exposure go on after the break";
  window.Keys({"F3"});
  ASSERT_TRUE(window.WaitForText(measButton, measButton.caption, VM_PATIENCE)) << "released";
  const auto stopped = window.Screenshot();
  ASSERT_TRUE(stopped.has_value());
  EXPECT_TRUE(PanelShowsError(*stopped, messageLine, "Data receiving error"));
  EXPECT_EQ(window.End(), EXIT_AFTER_SHUTDOWN);
}

}  // namespace
}  // namespace spectro::test
