// What the analysis commands share about their input spectra.
#pragma once

#include <string>

#include "files/spectrum_format.h"
#include "spectro_tool/roi.h"

namespace spectro::tool {

// "PATH: channel N holds 65535, ..." for the first saturated channel among
// `channels`; empty when there is none.
std::string SaturationProblem(const std::string& path, const SpectrumWords& words, Roi channels);

}  // namespace spectro::tool
