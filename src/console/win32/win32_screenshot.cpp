// PrintScreen: the framebuffer saved as a PNG in the current folder.
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "console/framebuffer.h"
#include "console/png_writer.h"
#include "console/win32/win32_internal.h"
#include "console/window/picture_file.h"
#include "console/window/screenshot_name.h"

namespace spectro::win32 {
namespace {

constexpr int kFirstYear = 1900;  // std::tm counts years from it, months from 0

std::tm LocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::tm local{};
  local.tm_year = now.wYear - kFirstYear;
  local.tm_mon = now.wMonth - 1;
  local.tm_mday = now.wDay;
  local.tm_hour = now.wHour;
  local.tm_min = now.wMinute;
  local.tm_sec = now.wSecond;
  local.tm_wday = now.wDayOfWeek;
  return local;
}

}  // namespace

void SaveScreenshot() {
  const std::tm local = LocalTime();
  std::string bytes;
  std::string error = "the picture cannot be encoded";
  if (EncodeFramebufferPng(framebuffer, bytes) && SaveNewPicture(L".", bytes, local, error)) return;
  std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n", ProgramName().c_str(),
               ScreenshotFileName(local, 1).c_str(), error.c_str());
}

}  // namespace spectro::win32
