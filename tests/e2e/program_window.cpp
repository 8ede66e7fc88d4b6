#include "e2e/program_window.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "console/framebuffer.h"
#include "console/headless/headless_console.h"
#include "files/live_snapshot.h"
#include "port/port_constants.h"
#include "program/recovery_file.h"
#include "screen/layout.h"
#include "support/program_harness.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeviceVariable = "SPECTRO_DEVICE=";
constexpr std::string_view kStateVariable = "XDG_STATE_HOME=";
constexpr std::string_view kRuntimeVariable = "XDG_RUNTIME_DIR=";

std::vector<fs::path> Pictures(const std::string& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".png") found.push_back(entry.path());
  }
  return found;
}

}  // namespace

ProgramWindow::ProgramWindow(const std::vector<std::string>& programEnv, const std::string& program,
                             const std::vector<std::string>& unsetEnv)
    : ProgramWindow(
          fs::path(program).filename().string(),
          [&](const XServer& /*x*/) {
            return Launch{{program}, programEnv};
          },
          unsetEnv) {}

ProgramWindow::ProgramWindow(const std::string& windowName, const WindowLauncher& launch,
                             const std::vector<std::string>& unsetEnv) {
  const Launch started = launch(x_);
  SpawnOptions options;
  // Its configuration (the sound library keeps a file there) stays in the
  // session's folder.
  options.setEnv = {x_.DisplayEnv(), "XDG_CONFIG_HOME=" + dir_ + "/config"};
  stateDir_ = dir_ + "/state";
  runtimeDir_ = dir_ + "/runtime";
  fs::create_directory(runtimeDir_);  // a runtime folder is there before its programs
  for (const std::string& entry : started.env) {
    if (entry.starts_with(kDeviceVariable)) device_ = entry.substr(kDeviceVariable.size());
    if (entry.starts_with(kStateVariable)) stateDir_ = entry.substr(kStateVariable.size());
    if (entry.starts_with(kRuntimeVariable)) runtimeDir_ = entry.substr(kRuntimeVariable.size());
  }
  options.setEnv.push_back(std::string(kStateVariable) + stateDir_);
  options.setEnv.push_back(std::string(kRuntimeVariable) + runtimeDir_);
  for (const std::string& entry : started.env) {
    if (!entry.starts_with(kStateVariable) && !entry.starts_with(kRuntimeVariable))
      options.setEnv.push_back(entry);
  }
  options.unsetEnv = unsetEnv;
  options.workingDirectory = dir_;
  options.captureOutput = started.captureOutput;
  options.closedDescriptors = started.closedDescriptors;
  program_ = Spawn(started.argv, options);
  if (!WaitFor(
          [&] {
            window_ = XdoTool(x_, {"search", "--onlyvisible", "--name", windowName});
            window_ = window_.substr(0, window_.find('\n'));
            return !window_.empty();
          },
          E2E_PATIENCE)) {
    Stop(program_);
    throw std::runtime_error("the program's window did not appear");
  }
  XdoTool(x_, {"windowfocus", "--sync", window_});
}

ProgramWindow::~ProgramWindow() { Stop(program_); }

std::string ProgramWindow::LiveSnapshotFile() const {
  return runtimeDir_ + "/spectro/" + LiveSnapshotName(PORT_NUMBER);
}

std::string ProgramWindow::RecoveryFile() const {
  const std::string device = device_.empty() ? PORT_DEFAULT_DEVICE : device_;
  return stateDir_ + "/spectro/" + RecoveryFileName(device);
}

void ProgramWindow::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"key", "--delay", "50"};
  args.insert(args.end(), keys.begin(), keys.end());
  XdoTool(x_, args);
}

void ProgramWindow::Type(const std::string& text) { XdoTool(x_, {"type", "--delay", "150", text}); }

std::optional<RgbImage> ProgramWindow::Screenshot() {
  // PrintScreen names its pictures by the second; each new one counts.
  const std::size_t before = Pictures(dir_).size();
  Keys({"Print"});
  if (!WaitFor([&] { return Pictures(dir_).size() > before; }, E2E_PATIENCE)) return std::nullopt;
  fs::path newest;
  fs::file_time_type newestTime{};
  for (const auto& picture : Pictures(dir_)) {
    const auto time = fs::last_write_time(picture);
    if (newest.empty() || time > newestTime) {
      newest = picture;
      newestTime = time;
    }
  }
  auto image = ReadPng(newest.string());
  fs::remove(newest);  // the next one can take the same name
  return image;
}

bool ProgramWindow::WaitForScreen(const std::function<bool(const RgbImage&)>& test,
                                  std::chrono::milliseconds timeout) {
  return WaitFor(
      [&] {
        const auto picture = Screenshot();
        return picture && test(*picture);
      },
      timeout);
}

bool ProgramWindow::WaitForText(const Panel& panel, const ShortString& text,
                                std::chrono::milliseconds timeout) {
  return WaitForScreen([&](const RgbImage& picture) { return PanelShows(picture, panel, text); },
                       timeout);
}

bool ProgramWindow::WaitForError(const Panel& panel, const ShortString& text,
                                 std::chrono::milliseconds timeout) {
  return WaitForScreen(
      [&](const RgbImage& picture) { return PanelShowsError(picture, panel, text); }, timeout);
}

std::optional<SpectrumWords> ProgramWindow::SaveSpectrum(const std::string& name) {
  Keys({"F5"});
  Type(name);
  Keys({"Return"});
  if (!WaitForText(messageLine, ShortString("File ").Append(name).Append(".SPC is saved"))) {
    return std::nullopt;
  }
  std::ifstream in(fs::path(dir_) / (name + ".SPC"), std::ios::binary);
  SpcBytes bytes{};
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return std::nullopt;
  }
  return DecodeSpc(bytes);
}

std::optional<int> ProgramWindow::End() {
  Keys({"Escape"});
  return WaitExit(program_, E2E_PATIENCE);
}

std::optional<int> ProgramWindow::LoseDisplay() {
  x_.Kill();
  return WaitExit(program_, E2E_PATIENCE);
}

namespace {

// Whether `picture` shows, in `panel`, what `draw` draws on a copy of it in a
// framebuffer of our own, as the program would.
bool PanelShowsDrawn(const RgbImage& picture, const Panel& panel,
                     const std::function<void(Panel&)>& draw) {
  const Framebuffer saved = framebuffer;
  Panel copy = panel;
  copy.caption = ShortString();
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  const FillPattern savedPattern = solidPattern;
  solidPattern = SOLID_FILL;
  draw(copy);
  solidPattern = savedPattern;
  const RgbImage expected = FramebufferImage(framebuffer);
  framebuffer = saved;

  if (picture.width != SCREEN_WIDTH || picture.height != SCREEN_HEIGHT) return false;
  return PanelPixelsEqual(picture, expected, panel);
}

}  // namespace

bool PanelPixelsEqual(const RgbImage& a, const RgbImage& b, const Panel& panel) {
  for (int y = panel.centerY - panel.halfHeight; y <= panel.centerY + panel.halfHeight; ++y) {
    for (int x = panel.centerX - panel.halfWidth; x <= panel.centerX + panel.halfWidth; ++x) {
      const auto i = static_cast<std::size_t>(y * a.width + x);
      if (a.pixels[i] != b.pixels[i]) return false;
    }
  }
  return true;
}

bool PanelShows(const RgbImage& picture, const Panel& panel, const ShortString& text) {
  return PanelShowsDrawn(picture, panel, [&](Panel& copy) { ShowText(text, copy); });
}

bool PanelShowsError(const RgbImage& picture, const Panel& panel, const ShortString& text) {
  return PanelShowsDrawn(picture, panel, [&](Panel& copy) {
    const headless::FrozenTime frozen;  // ShowError's beep takes no time here
    ShowError(text, copy);
  });
}

}  // namespace spectro::test
