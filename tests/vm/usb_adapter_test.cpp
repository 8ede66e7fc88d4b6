// The program on the ftdi_sio driver's /dev/ttyUSB0, QEMU's FTDI adapter,
// unplugged and plugged in again through QEMU's monitor in the middle of a
// measurement: the error is shown, counting resumes on the same name, and
// every event sent outside the unplugged time is counted once. And what an
// operator sees when another program still holds the old device: the adapter
// comes back as /dev/ttyUSB1, which the program does not take.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "files/spectrum_format.h"
#include "program/program.h"
#include "screen/layout.h"
#include "state/text_format.h"
#include "support/process.h"
#include "support/sim_process.h"
#include "vm/driver_view.h"
#include "vm/host_requests.h"
#include "vm/vm_fixture.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsb0 = "/dev/ttyUSB0";
constexpr const char* kUsb1 = "/dev/ttyUSB1";
constexpr int kBatch = 60;

bool Appears(const char* device) {
  return WaitFor([&] { return fs::exists(device); }, VM_PATIENCE);
}
bool Vanishes(const char* device) {
  return WaitFor([&] { return !fs::exists(device); }, VM_PATIENCE);
}

// The second batch, once the adapter is taken up again: counted, and the file
// F5 saves (as `name`) holds both batches, channel by channel.
void ExpectSecondBatchAddsUp(ProgramWindow& window, HostSim& sim, const std::string& histogram,
                             const std::array<std::uint64_t, 257>& first, const std::string& name) {
  sim.Signal("USR1");
  ExpectBatchCounted(window, sim, kBatch, 2, 2 * kBatch);
  const auto second = ReadHistogram(histogram);
  ASSERT_TRUE(second.has_value());
  window.Keys({"F3"});
  ASSERT_TRUE(window.WaitForText(measButton, measButton.caption, VM_PATIENCE));
  const auto saved = window.SaveSpectrum(name);
  ASSERT_TRUE(saved.has_value());
  for (std::size_t c = 1; c < SPECTRUM_WORDS; ++c)
    ASSERT_EQ((*saved)[c], first[c] + (*second)[c]) << "channel " << c;
}

// QEMU's adapter is attached to the guest's USB while the host side of its
// port is connected: it appears once the simulator has started.
class UsbAdapterTest : public VmTest {
 protected:
  void TearDown() override {
    if (!plugged_) PlugIn();  // for the next test
  }
  // Until QEMU has let go of the adapter, its port cannot take another.
  void Unplug() {
    Qmp("device_del", R"({"id": "usbserial"})");
    plugged_ = false;
    ASSERT_TRUE(WaitFor(
        [] {
          return Qmp("qom-list", R"({"path": "/machine/peripheral"})").find("\"usbserial\"") ==
                 std::string::npos;
        },
        VM_PATIENCE));
  }
  // QEMU frees the port of an unplugged adapter a moment after it has gone
  // from its list of devices: until then the port is "in use".
  void PlugIn() {
    bool added = false;
    ASSERT_TRUE(WaitFor(
        [&] {
          try {
            Qmp("device_add",
                R"({"driver": "usb-serial", "chardev": "usb", "id": "usbserial", "bus": "xhci.0"})");
            added = true;
          } catch (const std::runtime_error& refused) {
            if (std::string(refused.what()).find("is in use") == std::string::npos) throw;
          }
          return added;
        },
        VM_PATIENCE));
    plugged_ = true;
  }

 private:
  bool plugged_ = true;
};

TEST_F(UsbAdapterTest, UnpluggedAndPluggedBackCountingResumesAndNothingIsLostOrDoubled) {
  const std::string histogram = files_.File("histogram");
  HostSim sim(VM_USB, {"--hold", "--batches", "--rate", "100", "--events", std::to_string(kBatch),
                       "--histogram", histogram});
  ASSERT_TRUE(Appears(kUsb0));
  ProgramWindow window({std::string("SPECTRO_DEVICE=") + kUsb0});
  ASSERT_TRUE(HoldsOpen(window.program().pid, kUsb0));
  StartAndRelease(window, sim, kBatch);
  const auto first = ReadHistogram(histogram);
  ASSERT_TRUE(first.has_value());

  Unplug();
  ASSERT_TRUE(Vanishes(kUsb0));
  ASSERT_TRUE(window.WaitForError(messageLine, "Data receiving error", VM_PATIENCE));
  PlugIn();
  ASSERT_TRUE(Appears(kUsb0)) << "back under the same name";
  ASSERT_TRUE(WaitFor([&] { return HoldsOpen(window.program().pid, kUsb0); }, VM_PATIENCE))
      << "taken up again";

  ExpectSecondBatchAddsUp(window, sim, histogram, *first, "REPLUG");
  EXPECT_EQ(window.End(), EXIT_AFTER_SHUTDOWN);
}

// Someone else keeps a descriptor of the old ttyUSB0 open: the kernel cannot
// give the number back, and the adapter comes back as ttyUSB1. The program,
// told ttyUSB0, keeps the error on the screen and counts nothing more: the
// README's udev rule (a name of the adapter's own) is the cure. Once the old
// descriptor is closed and the adapter plugged in again, it is ttyUSB0 and
// the program takes it up.
TEST_F(UsbAdapterTest, OldDescriptorHeldTheAdapterComesBackAsTtyUsb1AndIsNotTaken) {
  HostSim sim(VM_USB, {"--hold", "--batches", "--rate", "100", "--events", std::to_string(kBatch)});
  ASSERT_TRUE(Appears(kUsb0));
  ProgramWindow window({std::string("SPECTRO_DEVICE=") + kUsb0});
  StartAndRelease(window, sim, kBatch);
  auto stranger = std::make_unique<DeviceProbe>(kUsb0);
  ASSERT_GE(stranger->fd(), 0);

  Unplug();
  ASSERT_TRUE(Vanishes(kUsb0));
  ASSERT_TRUE(window.WaitForError(messageLine, "Data receiving error", VM_PATIENCE));
  PlugIn();
  ASSERT_TRUE(Appears(kUsb1)) << "a new number while the old one is held";
  EXPECT_FALSE(fs::exists(kUsb0));
  sim.Signal("USR1");
  ASSERT_TRUE(WaitFor([&] { return sim.CountLines("events sent: " + std::to_string(kBatch)) >= 2; },
                      VM_PATIENCE));
  // The events have gone to the line; the program has neither name, and counted none.
  const auto later = window.Screenshot();
  ASSERT_TRUE(later.has_value());
  EXPECT_FALSE(HoldsOpen(window.program().pid, kUsb1));
  EXPECT_TRUE(PanelShows(*later, sumField, LabelledNumber("Sum=", kBatch, 8)));
  EXPECT_TRUE(PanelShowsError(*later, messageLine, "Data receiving error"));

  stranger.reset();
  Unplug();
  ASSERT_TRUE(Vanishes(kUsb1));
  PlugIn();
  ASSERT_TRUE(Appears(kUsb0));
  EXPECT_TRUE(WaitFor([&] { return HoldsOpen(window.program().pid, kUsb0); }, VM_PATIENCE));
  EXPECT_EQ(window.End(), EXIT_AFTER_SHUTDOWN);
}

// The cure: a name of the adapter's own, which udev points at whatever number
// the adapter gets (the README's rule). The test plays udev's part with the
// link: the program, told the link, takes the adapter up as ttyUSB1, and every
// event before and after is counted once.
TEST_F(UsbAdapterTest, ThroughANameOfItsOwnTheAdapterIsTakenUpUnderItsNewNumber) {
  const std::string histogram = files_.File("histogram");
  HostSim sim(VM_USB, {"--hold", "--batches", "--rate", "100", "--events", std::to_string(kBatch),
                       "--histogram", histogram});
  ASSERT_TRUE(Appears(kUsb0));
  const std::string link = "/dev/spectrometer";
  const auto pointLink = [&](const char* device) {
    const std::string fresh = link + ".new";
    fs::remove(fresh);
    fs::create_symlink(fs::path(device).filename(), fresh);
    fs::rename(fresh, link);
  };
  pointLink(kUsb0);
  ProgramWindow window({"SPECTRO_DEVICE=" + link});
  StartAndRelease(window, sim, kBatch);
  const auto first = ReadHistogram(histogram);
  ASSERT_TRUE(first.has_value());
  auto stranger = std::make_unique<DeviceProbe>(kUsb0);
  ASSERT_GE(stranger->fd(), 0);

  Unplug();
  ASSERT_TRUE(Vanishes(kUsb0));
  ASSERT_TRUE(window.WaitForError(messageLine, "Data receiving error", VM_PATIENCE));
  PlugIn();
  ASSERT_TRUE(Appears(kUsb1));
  pointLink(kUsb1);
  ASSERT_TRUE(WaitFor([&] { return HoldsOpen(window.program().pid, kUsb1); }, VM_PATIENCE))
      << "taken up under its new number";

  ExpectSecondBatchAddsUp(window, sim, histogram, *first, "NEWNAME");
  EXPECT_EQ(window.End(), EXIT_AFTER_SHUTDOWN);
  stranger.reset();
  fs::remove(link);
}

}  // namespace
}  // namespace spectro::test
