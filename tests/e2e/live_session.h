// The real program in its window (program_window.h), connected to the
// instrument simulator over a pseudo-terminal. Real time: every wait is for a
// condition.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_window.h"
#include "support/sim_process.h"

namespace spectro::test {

// How a session starts its program, given the session's X server and the
// simulator's line.
using Launcher = std::function<Launch(const XServer& x, const std::string& line)>;

// The Linux program itself, on the line through SPECTRO_DEVICE.
Launcher NativeLaunch(const std::string& program);

class LiveSession {
 public:
  // Starts the simulator with `simOptions`, then `program` (a path) on its line
  // in a fresh directory, with `programEnv` (NAME=VALUE) added to its
  // environment, and waits for the window.
  explicit LiveSession(const std::vector<std::string>& simOptions,
                       const std::vector<std::string>& programEnv = {},
                       const std::string& program = SPECTRO_PROGRAM_DIR "/spectro_com2");
  // The same with the program started as `launcher` says; its window is the one
  // named `windowName`.
  LiveSession(const std::vector<std::string>& simOptions, const Launcher& launcher,
              const std::string& windowName);
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // F3 without a target (0 and Enter); true once counting is on, the first
  // second counted, so that events sent from then on are the run's.
  bool StartCountingWithoutTarget();
  void Keys(const std::vector<std::string>& keys) { window_.Keys(keys); }
  void Type(const std::string& text) { window_.Type(text); }
  std::optional<RgbImage> Screenshot() { return window_.Screenshot(); }
  bool WaitForScreen(const std::function<bool(const RgbImage&)>& test,
                     std::chrono::milliseconds timeout = E2E_PATIENCE) {
    return window_.WaitForScreen(test, timeout);
  }
  bool WaitForText(const Panel& panel, const ShortString& text,
                   std::chrono::milliseconds timeout = E2E_PATIENCE) {
    return window_.WaitForText(panel, text, timeout);
  }
  std::optional<SpectrumWords> SaveSpectrum(const std::string& name) {
    return window_.SaveSpectrum(name);
  }
  std::optional<int> End() { return window_.End(); }
  std::optional<int> LoseDisplay() { return window_.LoseDisplay(); }
  void HangDisplay() { window_.HangDisplay(); }
  std::string RecoveryFile() const { return window_.RecoveryFile(); }
  std::string LiveSnapshotFile() const { return window_.LiveSnapshotFile(); }

  const XServer& x() const { return window_.x(); }
  const std::string& window() const { return window_.window(); }
  SimProcess& sim() { return sim_; }
  ChildProcess& program() { return window_.program(); }
  const std::string& directory() const { return window_.directory(); }

 private:
  static std::vector<std::string> WithDevice(std::vector<std::string> env,
                                             const std::string& device);
  SimProcess sim_;
  ProgramWindow window_;
};

}  // namespace spectro::test
