// Names that are no plain file on Windows, which the file layer neither opens
// nor writes: the names Windows takes for devices in every directory (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension: "COM2.SPC" is
// the serial port), and a colon after the drive, which names a stream of
// another file on NTFS ("AB:C.SPC" is the stream C.SPC of the file AB). Any
// thread.
#pragma once

#include <filesystem>
#include <string>

namespace spectro::win32 {

bool IsDeviceName(const std::filesystem::path& path);
bool NamesAStream(const std::filesystem::path& path);
// Either of them.
bool IsNoPlainFileName(const std::filesystem::path& path);
// Why such a name is no plain file, for a message; "" for a plain one.
std::string WhyNoPlainFile(const std::filesystem::path& path);

}  // namespace spectro::win32
