// The spectrum as a picture (plot_layout.h): channels 1 to 256 as bars over a
// channel axis labelled every 32 channels, a count axis labelled in counts or
// in decades, a title, and with a ROI two marker lines and its sum. With a
// calibration, an energy axis in keV below the channel axis, and the ROI's
// energies. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/spectrum_format.h"
#include "spectro_tool/energy_calibration.h"
#include "spectro_tool/indexed_image.h"
#include "spectro_tool/roi.h"

namespace spectro::tool {

// A line over the bars: counts per channel at channel positions, in order.
struct PlotCurve {
  std::vector<std::pair<double, double>> points;  // x, counts
  std::uint8_t colour = 0;
};

struct PlotRequest {
  std::string name;  // the file's, shown in the title
  bool logScale = false;
  std::optional<Roi> roi;
  std::optional<EnergyCalibration> calibration;
  std::vector<PlotCurve> curves;  // plot --peaks
};

IndexedImage RenderPlot(const SpectrumWords& words, const PlotRequest& request);

}  // namespace spectro::tool
