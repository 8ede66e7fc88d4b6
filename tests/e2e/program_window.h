// The real program in its window under a private X server, played with
// xdotool and watched through PrintScreen pictures. Its serial device is
// whatever its environment names (or its build's default). Real time: every
// wait is for a condition.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/spectrum_format.h"
#include "screen/panel.h"
#include "state/short_string.h"
#include "support/png_image.h"
#include "support/process.h"
#include "support/scratch_directory.h"
#include "support/x_server.h"

namespace spectro::test {

inline constexpr auto E2E_PATIENCE = std::chrono::seconds(30);

// How a window's program starts: its command line and what it adds to its
// environment (NAME=VALUE; XDG_STATE_HOME and XDG_RUNTIME_DIR here replace
// the session's own),
// given the X server it is to show on; with its output into pipes
// (ChildProcess's stdoutFd and stderrFd), and with standard descriptors closed.
struct Launch {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  bool captureOutput = false;
  std::vector<int> closedDescriptors = {};
};
using WindowLauncher = std::function<Launch(const XServer& x)>;

class ProgramWindow {
 public:
  // Starts `program` (a path) in a fresh directory with `programEnv`
  // (NAME=VALUE) added to its environment and `unsetEnv` (NAME) taken out, and
  // waits for its window; throws when it does not come.
  explicit ProgramWindow(const std::vector<std::string>& programEnv = {},
                         const std::string& program = SPECTRO_PROGRAM_DIR "/spectro_com2",
                         const std::vector<std::string>& unsetEnv = {});
  // The same with the program started as `launch` says (under Wine, say); its
  // window is the one named `windowName`.
  ProgramWindow(const std::string& windowName, const WindowLauncher& launch,
                const std::vector<std::string>& unsetEnv = {});
  ~ProgramWindow();
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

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
  // Waits until the screen shows the error `text` in `panel` as ShowError draws it.
  bool WaitForError(const Panel& panel, const ShortString& text,
                    std::chrono::milliseconds timeout = E2E_PATIENCE);
  // F5 with `name` and Enter, then the saved file's words; nothing when the
  // program did not report it saved, or the file is not a spectrum.
  std::optional<SpectrumWords> SaveSpectrum(const std::string& name);
  // The program's exit code after Esc (under Wine its low 8 bits).
  std::optional<int> End();
  // The X server ends under the program; its exit code after that.
  std::optional<int> LoseDisplay();
  // The X server hangs (XServer::Freeze) under the program; LoseDisplay then
  // kills it.
  void HangDisplay() { x_.Freeze(); }
  // The recovery file the program keeps in the session's state directory for
  // its serial device (SPECTRO_DEVICE, else its build's).
  std::string RecoveryFile() const;
  // The live snapshot the program keeps in the session's runtime folder
  // (XDG_RUNTIME_DIR) for the port of the test's build.
  std::string LiveSnapshotFile() const;

  const XServer& x() const { return x_; }
  // The program's window, as xdotool names it.
  const std::string& window() const { return window_; }
  ChildProcess& program() { return program_; }
  const std::string& directory() const { return dir_; }

 private:
  XServer x_;
  std::string window_;
  ScratchDirectory scratch_{"e2e"};
  std::string dir_ = scratch_.path().string();
  ChildProcess program_;
  std::string device_;      // SPECTRO_DEVICE as given, if given
  std::string stateDir_;    // XDG_STATE_HOME as the program has it
  std::string runtimeDir_;  // XDG_RUNTIME_DIR as the program has it
};

// Whether two screen pictures have the same pixels in `panel`.
bool PanelPixelsEqual(const RgbImage& a, const RgbImage& b, const Panel& panel);
// Whether `picture` shows `text` in `panel` exactly as ShowText draws it there,
// in the panel's own colours.
bool PanelShows(const RgbImage& picture, const Panel& panel, const ShortString& text);
// The same for an error, white on red as ShowError draws it.
bool PanelShowsError(const RgbImage& picture, const Panel& panel, const ShortString& text);

}  // namespace spectro::test
