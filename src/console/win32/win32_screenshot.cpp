// PrintScreen: the framebuffer saved as a PNG in the current folder.
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "console/framebuffer.h"
#include "console/png_writer.h"
#include "console/win32/win32_internal.h"
#include "console/window/screenshot_name.h"

namespace spectro::win32 {
namespace {

constexpr int kMostPicturesPerSecond = 1000;
constexpr int kFirstYear = 1900;  // std::tm counts years from it, months from 0

bool NameTaken(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ReportFailure(const std::string& name) {
  std::fprintf(stderr, "%s: cannot save the screen as %s\n", ProgramName().c_str(), name.c_str());
}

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
  for (int number = 1; number <= kMostPicturesPerSecond; ++number) {
    const std::string name = ScreenshotFileName(local, number);
    if (NameTaken(name)) continue;
    if (!WriteFramebufferPng(framebuffer, name)) ReportFailure(name);
    return;
  }
  ReportFailure(ScreenshotFileName(local, 1));
}

}  // namespace spectro::win32
