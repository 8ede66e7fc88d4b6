// Command-line options of the instrument simulator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

struct Options {
  std::string linkPath;    // symlink to the pseudo-terminal, removed at exit
  std::string devicePath;  // drive this device instead of a pseudo-terminal
  std::string socketPath;  // connect to this Unix stream socket (a virtual machine's port)
  double rate = 50.0;      // mean live events per second; 0 = none
  std::uint64_t seed = 1;
  bool unpaced = false;                 // send as fast as the line takes bytes
  bool hold = false;                    // send nothing of its own until SIGUSR1
  std::uint64_t events = 0;             // stop live events after this many; 0 = no limit
  bool batches = false;                 // each SIGUSR1 sends `events` more, counted alone
  std::string spcFile;                  // the stored spectrum; empty = a generated one
  std::uint16_t exposure = 600;         // exposure word of the generated spectrum
  std::optional<std::size_t> dropByte;  // byte index of a memory transfer left out
  std::optional<std::size_t> ffffWord;  // data word sent as 0xFFFF
  std::string rawFile;                  // bytes sent as they are, before any live event
  std::string histogramFile;            // events per channel, written at the end
  std::string timesFile;                // the monotonic time each live event was sent
};

// Fills `options` from the command line. Returns false after writing the
// reason on stderr; sets `help` when --help was asked for.
bool ParseOptions(int argc, char** argv, Options& options, bool& help);

// The text that --help prints.
const char* UsageText();

}  // namespace sim
