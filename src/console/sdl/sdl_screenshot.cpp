// PrintScreen: the framebuffer saved as a PNG in the current directory.
#include <errno.h>  // program_invocation_short_name

#include <cstdio>
#include <ctime>
#include <string>

#include "console/framebuffer.h"
#include "console/png_writer.h"
#include "console/sdl/sdl_internal.h"
#include "console/window/picture_file.h"
#include "console/window/screenshot_name.h"

namespace spectro::sdl {

void SaveScreenshot() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string bytes;
  std::string error = "the picture cannot be encoded";
  if (EncodeFramebufferPng(framebuffer, bytes) && SaveNewPicture(".", bytes, local, error)) return;
  std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n", program_invocation_short_name,
               ScreenshotFileName(local, 1).c_str(), error.c_str());
}

}  // namespace spectro::sdl
