// Readers of the files that the tool exports, written from the layouts that
// export_formats.h and the manual page document and from nothing of the
// encoders: what a program reading the files gets back. Each reports the
// first place where a file leaves its layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spectro::tool::test {

struct ReadBack {
  std::vector<std::uint32_t> counts;  // channel 1 first
  std::uint32_t liveTime = 0;         // seconds
  std::uint32_t realTime = 0;
  std::string start;                           // the start as the file writes it
  std::optional<std::array<double, 3>> terms;  // E = A + B·x + C·x², when calibrated
  std::vector<double> energies;                // CSV's energy column, channel 1 first
  std::string problem;                         // empty when the file kept to its layout
};

ReadBack ReadCsvExport(std::string_view text);
ReadBack ReadSpeExport(std::string_view text);
// The Spectrum, its times and the EnergyCalibration it references; that
// calibration counts as none when its coefficients are all 0, as analysis
// programs take them (an energy that does not rise is no calibration).
ReadBack ReadN42Export(const std::string& text);

}  // namespace spectro::tool::test
