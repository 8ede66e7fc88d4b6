// PrintScreen: the framebuffer saved as a PNG in the current directory.
#include <errno.h>  // program_invocation_short_name
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "console/framebuffer.h"
#include "console/png_writer.h"
#include "console/sdl/sdl_internal.h"
#include "console/window/screenshot_name.h"

namespace spectro::sdl {
namespace {

constexpr int kMostPicturesPerSecond = 1000;

bool NameTaken(const std::string& name) {
  struct stat existing {};
  return ::lstat(name.c_str(), &existing) == 0;
}

void ReportFailure(const std::string& name) {
  std::fprintf(stderr, "%s: cannot save the screen as %s\n", program_invocation_short_name,
               name.c_str());
}

}  // namespace

void SaveScreenshot() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  for (int number = 1; number <= kMostPicturesPerSecond; ++number) {
    const std::string name = ScreenshotFileName(local, number);
    if (NameTaken(name)) continue;
    if (!WriteFramebufferPng(framebuffer, name)) ReportFailure(name);
    return;
  }
  ReportFailure(ScreenshotFileName(local, 1));
}

}  // namespace spectro::sdl
