#include "e2e/live_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "console/framebuffer.h"
#include "screen/layout.h"
#include "support/program_harness.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Pictures(const std::string& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".png") found.push_back(entry.path());
  }
  return found;
}

}  // namespace

Launcher NativeLaunch(const std::string& program) {
  return [program](const XServer& /*x*/, const std::string& line) {
    return Launch{{program}, {"SPECTRO_DEVICE=" + line}};
  };
}

LiveSession::LiveSession(const std::vector<std::string>& simOptions,
                         const std::vector<std::string>& programEnv, const std::string& program)
    : LiveSession(
          simOptions,
          [&](const XServer& x, const std::string& line) {
            Launch launch = NativeLaunch(program)(x, line);
            launch.env.insert(launch.env.end(), programEnv.begin(), programEnv.end());
            return launch;
          },
          fs::path(program).filename().string()) {}

LiveSession::LiveSession(const std::vector<std::string>& simOptions, const Launcher& launcher,
                         const std::string& windowName)
    : sim_(simOptions) {
  const Launch launch = launcher(x_, sim_.path());
  SpawnOptions options;
  options.setEnv = {x_.DisplayEnv(), "XDG_STATE_HOME=" + dir_ + "/state"};
  options.setEnv.insert(options.setEnv.end(), launch.env.begin(), launch.env.end());
  options.workingDirectory = dir_;
  program_ = Spawn(launch.argv, options);
  std::string window;
  if (!WaitFor(
          [&] {
            window = XdoTool(x_, {"search", "--onlyvisible", "--name", windowName});
            window = window.substr(0, window.find('\n'));
            return !window.empty();
          },
          E2E_PATIENCE)) {
    Stop(program_);
    throw std::runtime_error("the program's window did not appear");
  }
  XdoTool(x_, {"windowfocus", "--sync", window});
  window_ = window;
}

LiveSession::~LiveSession() {
  Stop(program_);
  sim_.Stop();
}

void LiveSession::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"key", "--delay", "50"};
  args.insert(args.end(), keys.begin(), keys.end());
  XdoTool(x_, args);
}

void LiveSession::Type(const std::string& text) { XdoTool(x_, {"type", "--delay", "150", text}); }

std::optional<RgbImage> LiveSession::Screenshot() {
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
  ++pictures_;
  auto image = ReadPng(newest.string());
  fs::remove(newest);  // the next one can take the same name
  return image;
}

bool LiveSession::WaitForScreen(const std::function<bool(const RgbImage&)>& test,
                                std::chrono::milliseconds timeout) {
  return WaitFor(
      [&] {
        const auto picture = Screenshot();
        return picture && test(*picture);
      },
      timeout);
}

bool LiveSession::WaitForText(const Panel& panel, const ShortString& text,
                              std::chrono::milliseconds timeout) {
  return WaitForScreen([&](const RgbImage& picture) { return PanelShows(picture, panel, text); },
                       timeout);
}

std::optional<SpectrumWords> LiveSession::SaveSpectrum(const std::string& name) {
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

std::optional<int> LiveSession::End() {
  Keys({"Escape"});
  return WaitExit(program_, E2E_PATIENCE);
}

std::optional<int> LiveSession::LoseDisplay() {
  x_.Kill();
  return WaitExit(program_, E2E_PATIENCE);
}

bool PanelShows(const RgbImage& picture, const Panel& panel, const ShortString& text) {
  // Draw the text as the program would, in a framebuffer of our own.
  const Framebuffer saved = framebuffer;
  Panel copy = panel;
  copy.caption = ShortString();
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  const FillPattern savedPattern = solidPattern;
  solidPattern = SOLID_FILL;
  ShowText(text, copy);
  solidPattern = savedPattern;
  const RgbImage expected = FramebufferImage(framebuffer);
  framebuffer = saved;

  if (picture.width != SCREEN_WIDTH || picture.height != SCREEN_HEIGHT) return false;
  for (int y = panel.centerY - panel.halfHeight; y <= panel.centerY + panel.halfHeight; ++y) {
    for (int x = panel.centerX - panel.halfWidth; x <= panel.centerX + panel.halfWidth; ++x) {
      const auto i = static_cast<std::size_t>(y * SCREEN_WIDTH + x);
      if (picture.pixels[i] != expected.pixels[i]) return false;
    }
  }
  return true;
}

}  // namespace spectro::test
