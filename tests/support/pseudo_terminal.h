// A pseudo-terminal pair for tests: the program under test opens the slave side
// as its serial device (through SPECTRO_DEVICE); the test holds the master.
#pragma once

#include <string>

namespace spectro::test {

class PseudoTerminal {
 public:
  PseudoTerminal();  // throws when no pseudo-terminal can be had
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace spectro::test
