// The options of `spectro_tool net` (command_line.h reads them with the
// others):
//   --sides W | --sides L,R    side regions of W, or L and R, channels
//   --continuum flat|linear    how the sides give the continuum (linear)
//   --background FILE          a background spectrum, scaled by exposure
//   --k-alpha K, --k-beta K    the quantiles k(1-alpha), k(1-beta) (1.645)
//   --currie                   Currie's forms in place of ISO 11929
//   --sensitivity S            counts/s per Bq/m3 in 10^-4 m3/Bq/s (F9's unit)
//   --sensitivity-uncertainty U  its standard uncertainty, same unit (0)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "spectro_tool/analysis/net_rate.h"
#include "spectro_tool/analysis/side_regions.h"
#include "spectro_tool/roi.h"

namespace spectro::tool {

struct NetOptions {
  std::optional<SideRegions> sides;
  std::optional<Continuum> continuum;
  std::optional<std::string> background;
  std::optional<double> kAlpha;
  std::optional<double> kBeta;
  bool currie = false;
  std::optional<double> sensitivity;
  std::optional<double> sensitivityUncertainty;
  bool csv = false;  // --csv, one of the common options
};

enum class NetOption : std::uint8_t {
  Sides,
  Continuum,
  Background,
  KAlpha,
  KBeta,
  Currie,
  Sensitivity,
  SensitivityUncertainty,
};

struct NetOptionName {
  NetOption option;
  std::string_view name;
  bool takesValue;
};

// None for a name that is no option of `net`.
const NetOptionName* FindNetOption(std::string_view name);

// Sets the option's value; false with `error` for a bad or repeated one.
bool ApplyNetOption(const NetOptionName& option, std::string_view value, NetOptions& options,
                    std::string& error);

// Once all options are read: the ROI is given, the sides fit. Puts the
// continuum into the sides. (Whether a file needs a background
// from the options is for the command: a subtracted spectrum holds its own.)
bool FinishNetOptions(NetOptions& options, const std::optional<Roi>& roi, std::string& error);

// The limits' options, defaults filled in.
LimitOptions LimitOptionsOf(const NetOptions& options);

}  // namespace spectro::tool
