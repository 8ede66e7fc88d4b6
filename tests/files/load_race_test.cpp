// F4 and F6 on a name that another process keeps swapping between a regular
// file and a FIFO, with the real file calls: every load ends, and each either
// loads the file whole or finds no file. A load that waited on the FIFO would
// hang; the guard frees it and the test fails.
#include <ostream>
#include <string>

#include "files/file_calls.h"
#include "files/files_fixture.h"
#include "screen/layout.h"
#include "support/case_name.h"
#include "support/fifo_swap.h"

namespace spectro::test {
namespace {

// Loads until each outcome has been seen this often, but no more than the
// most: enough swaps fall between the look-up and the open either way.
constexpr int kEachOutcome = 100;
constexpr int kMostLoads = 20000;

// What a reader stuck on the FIFO gets from the guard: a spectrum that the file
// does not hold, so that a load of it shows.
SpectrumWords FifoPayloadSpectrum() {
  SpectrumWords words{};
  words.fill(7);
  return words;
}

struct RaceCase {
  const char* name;
  FileFormat format;
  std::string file;
  std::string payload;
  friend void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }
};

class LoadRaceTest : public FilesTest, public ::testing::WithParamInterface<RaceCase> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    InstallFileCalls(SystemFileCalls());  // the program's own calls, nothing counted
  }
};

TEST_P(LoadRaceTest, LoadOfANameSwappedWithAFifoNeverWaits) {
  const RaceCase& c = GetParam();
  const std::string name = std::string("RACE") + c.format.extension;
  const SpectrumWords before{};
  FifoSwapper swapper(directory_ / name, c.file);
  FifoHangGuard guard(swapper.fifoPath(), c.payload);
  int loaded = 0;
  int notFound = 0;
  for (int load = 0; load < kMostLoads && (loaded < kEachOutcome || notFound < kEachOutcome);
       ++load) {
    WriteSharedSpectrum(before);
    Operate(c.format.loadKey, "RACE");
    guard.Progress();
    ASSERT_FALSE(guard.fired()) << "load " << load << " waited on the FIFO";
    if (messageLine.caption == Message("File RACE", c.format.extension, " is loaded")) {
      ++loaded;
      ASSERT_EQ(ReadSharedSpectrum(), SmallSpectrum()) << "load " << load;
    } else {
      ++notFound;
      ASSERT_TRUE(ErrorShown(Message("File RACE", c.format.extension, " not found")))
          << "load " << load << ": " << messageLine.caption.view();
      ASSERT_EQ(ReadSharedSpectrum(), before) << "load " << load;
    }
  }
  EXPECT_GE(loaded, kEachOutcome);
  EXPECT_GE(notFound, kEachOutcome) << swapper.swaps() << " swaps";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoadRaceTest,
    ::testing::Values(RaceCase{"Spc", kSpcFormat, SpcFileBytes(SmallSpectrum()),
                               [] {
                                 const SpcBytes bytes = EncodeSpc(FifoPayloadSpectrum());
                                 return std::string(bytes.begin(), bytes.end());
                               }()},
                      RaceCase{"Dat", kDatFormat, DatFileText(SmallSpectrum()),
                               std::string(EncodeDat(FifoPayloadSpectrum()).view())}),
    CaseName());

}  // namespace
}  // namespace spectro::test
