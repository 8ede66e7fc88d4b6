// What the commands share: messages, the extension checks of their operands,
// and the details that go with an exported spectrum.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "spectro_tool/commands.h"
#include "spectro_tool/export_formats.h"
#include "spectro_tool/file_format.h"
#include "spectro_tool/input_file.h"

namespace spectro::tool {

// Adds "spectro_tool: " and a line end.
void AddMessage(Outcome& outcome, std::string_view message);
void AddWarning(Outcome& outcome, std::string_view message);

// A usage error: the message and where to find the usage.
Outcome UsageError(std::string_view message);

// The format of a file to read, .SPC or .dat; none, with the message in
// `error`, for any other extension.
std::optional<FileFormat> InputFormatOf(const std::string& path, std::string& error);

// The source's name, the start of its measurement (the file's modification
// time less the exposure), this tool as the software and the calibration.
ExportDetails DetailsOf(const InputSpectrum& input,
                        const std::optional<EnergyCalibration>& calibration);

}  // namespace spectro::tool
