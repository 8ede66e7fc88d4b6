// The real program in its window under a private X server, connected to the
// instrument simulator over a pseudo-terminal, played with xdotool and watched
// through PrintScreen pictures. Real time: every wait is for a condition.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/short_string.h"
#include "measure/spectrum_format.h"
#include "screen/panel.h"
#include "support/png_image.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"
#include "support/x_server.h"

namespace spectro::test {

inline constexpr auto E2E_PATIENCE = std::chrono::seconds(30);

// How a session starts its program: the command line and the environment it
// adds (NAME=VALUE), given the session's X server and the simulator's line.
struct Launch {
  std::vector<std::string> argv;
  std::vector<std::string> env;
};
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

  // xdotool key names, one after the other ("F3", "Return", "Escape").
  void Keys(const std::vector<std::string>& keys);
  // Characters, typed a few a second as an operator would.
  void Type(const std::string& text);

  // A PrintScreen picture of the screen as it is now.
  std::optional<RgbImage> Screenshot();
  // Waits until a picture of the screen passes `test`.
  bool WaitForScreen(const std::function<bool(const RgbImage&)>& test,
                     std::chrono::milliseconds timeout = E2E_PATIENCE);
  // Waits until the screen shows `text` in `panel` as ShowText draws it.
  bool WaitForText(const Panel& panel, const ShortString& text,
                   std::chrono::milliseconds timeout = E2E_PATIENCE);
  // F5 with `name` and Enter, then the saved file's words; nothing when the
  // program did not report it saved, or the file is not a spectrum.
  std::optional<SpectrumWords> SaveSpectrum(const std::string& name);
  // The program's exit code after Esc (under Wine its low 8 bits).
  std::optional<int> End();
  // The X server ends under the program; its exit code after that.
  std::optional<int> LoseDisplay();
  // The recovery file the program keeps in the session's state directory.
  std::string RecoveryFile() const { return dir_ + "/state/spectro/last.SPC"; }

  const XServer& x() const { return x_; }
  // The program's window, as xdotool names it.
  const std::string& window() const { return window_; }
  SimProcess& sim() { return sim_; }
  ChildProcess& program() { return program_; }
  const std::string& directory() const { return dir_; }

 private:
  XServer x_;
  SimProcess sim_;
  ScratchDirectory scratch_{"e2e"};
  std::string dir_ = scratch_.path().string();
  ChildProcess program_;
  std::string window_;
  int pictures_ = 0;
};

// Whether `picture` shows `text` in `panel` exactly as ShowText draws it there,
// in the panel's own colours.
bool PanelShows(const RgbImage& picture, const Panel& panel, const ShortString& text);

}  // namespace spectro::test
