// Names that Windows takes for devices in every directory (CON, PRN, AUX,
// NUL, COM1 to COM9, LPT1 to LPT9, with any extension: "COM2.SPC" is the
// serial port). The file layer neither opens nor writes them. Any thread.
#pragma once

#include <filesystem>

namespace spectro::win32 {

bool IsDeviceName(const std::filesystem::path& path);

}  // namespace spectro::win32
