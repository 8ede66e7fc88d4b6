#include "spectro_tool/analysis/net_options.h"

#include <array>

#include "spectro_tool/decimal_text.h"

namespace spectro::tool {
namespace {

constexpr double kMostK = 10.0;  // far beyond any probability a lab would choose
constexpr double kNoUpperBound = 1e300;

constexpr std::array<NetOptionName, 8> kNetOptions = {{
    {NetOption::Sides, "--sides", true},
    {NetOption::Continuum, "--continuum", true},
    {NetOption::Background, "--background", true},
    {NetOption::KAlpha, "--k-alpha", true},
    {NetOption::KBeta, "--k-beta", true},
    {NetOption::Currie, "--currie", false},
    {NetOption::Sensitivity, "--sensitivity", true},
    {NetOption::SensitivityUncertainty, "--sensitivity-uncertainty", true},
}};

bool AlreadyGiven(const NetOptions& o, NetOption option) {
  switch (option) {
    case NetOption::Sides:
      return o.sides.has_value();
    case NetOption::Continuum:
      return o.continuum.has_value();
    case NetOption::Background:
      return o.background.has_value();
    case NetOption::KAlpha:
      return o.kAlpha.has_value();
    case NetOption::KBeta:
      return o.kBeta.has_value();
    case NetOption::Currie:
      return o.currie;
    case NetOption::Sensitivity:
      return o.sensitivity.has_value();
    case NetOption::SensitivityUncertainty:
      return o.sensitivityUncertainty.has_value();
  }
  return false;
}

// A decimal number: above 0 and at most `most`, or 0 and up with `orZero`.
std::optional<double> ReadNumber(std::string_view name, std::string_view text, double most,
                                 bool orZero, std::string& error) {
  double value = 0;
  if (ParseDecimal(text, value) && (orZero ? value >= 0 : value > 0) && value <= most) return value;
  error = std::string(name) + " '" + std::string(text) + "' is not a decimal number " +
          (orZero ? "of 0 or more" : "above 0") +
          (most < kNoUpperBound ? " up to " + ShortestDecimal(most) : "");
  return std::nullopt;
}

}  // namespace

const NetOptionName* FindNetOption(std::string_view name) {
  for (const NetOptionName& option : kNetOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

bool ApplyNetOption(const NetOptionName& option, std::string_view value, NetOptions& o,
                    std::string& error) {
  if (AlreadyGiven(o, option.option)) {
    error = std::string(option.name) + " is given twice";
    return false;
  }
  switch (option.option) {
    case NetOption::Sides:
      o.sides = ParseSides(value, error);
      return o.sides.has_value();
    case NetOption::Continuum:
      if (value == "flat") o.continuum = Continuum::Flat;
      if (value == "linear") o.continuum = Continuum::Linear;
      if (!o.continuum)
        error = "--continuum '" + std::string(value) + "' is neither flat nor linear";
      return o.continuum.has_value();
    case NetOption::Background:
      o.background = std::string(value);
      return true;
    case NetOption::KAlpha:
      o.kAlpha = ReadNumber(option.name, value, kMostK, false, error);
      return o.kAlpha.has_value();
    case NetOption::KBeta:
      o.kBeta = ReadNumber(option.name, value, kMostK, false, error);
      return o.kBeta.has_value();
    case NetOption::Currie:
      o.currie = true;
      return true;
    case NetOption::Sensitivity:
      o.sensitivity = ReadNumber(option.name, value, kNoUpperBound, false, error);
      return o.sensitivity.has_value();
    case NetOption::SensitivityUncertainty:
      o.sensitivityUncertainty = ReadNumber(option.name, value, kNoUpperBound, true, error);
      return o.sensitivityUncertainty.has_value();
  }
  return false;
}

bool FinishNetOptions(NetOptions& o, const std::optional<Roi>& roi, std::string& error) {
  if (!roi) {
    error = "net needs the region of interest: --roi A:B";
    return false;
  }
  if (o.sensitivityUncertainty && !o.sensitivity) {
    error = "--sensitivity-uncertainty goes with --sensitivity";
    return false;
  }
  if (o.continuum && !o.sides) {
    error = "--continuum goes with --sides";
    return false;
  }
  if (o.sides) {
    o.sides->continuum = o.continuum.value_or(Continuum::Linear);
    return CheckSides(*roi, *o.sides, error);
  }
  return true;
}

LimitOptions LimitOptionsOf(const NetOptions& o) {
  LimitOptions limits;
  limits.kAlpha = o.kAlpha.value_or(DEFAULT_K);
  limits.kBeta = o.kBeta.value_or(DEFAULT_K);
  limits.method = o.currie ? LimitsMethod::Currie : LimitsMethod::Iso11929;
  return limits;
}

}  // namespace spectro::tool
