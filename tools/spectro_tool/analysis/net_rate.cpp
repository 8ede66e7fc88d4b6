#include "spectro_tool/analysis/net_rate.h"

#include <algorithm>
#include <cmath>

namespace spectro::tool {
namespace {

double Square(double x) { return x * x; }

double PartRate(const RegionMeasurement& m) { return (m.gross - m.continuum) / m.exposure; }

// u^2 of a part's rate when its gross count is `gross` and its rate `rate`.
double PartVariance(const RegionMeasurement& m, double gross, double rate) {
  return (gross + m.continuumVariance) / Square(m.exposure) +
         Square(rate * m.exposureUncertainty / m.exposure);
}

double BlankRate(const NetModel& model) { return model.blank ? PartRate(*model.blank) : 0.0; }

double BlankVariance(const NetModel& model) {
  if (!model.blank) return 0.0;
  return PartVariance(*model.blank, model.blank->gross, PartRate(*model.blank));
}

// t_g / t_b: the blank's counts in the sample's exposure.
double BlankScale(const NetModel& model) {
  return model.blank ? model.sample.exposure / model.blank->exposure : 0.0;
}

}  // namespace

double NetRate(const NetModel& model) { return PartRate(model.sample) - BlankRate(model); }

double NetRateVariance(const NetModel& model) {
  return PartVariance(model.sample, model.sample.gross, PartRate(model.sample)) +
         BlankVariance(model);
}

double NetRateTildeVariance(const NetModel& model, double trueRate) {
  const RegionMeasurement& s = model.sample;
  const double grossRate = trueRate + BlankRate(model);
  const double gross = std::max(0.0, s.exposure * grossRate + s.continuum);
  return PartVariance(s, gross, grossRate) + BlankVariance(model);
}

double NetCounts(const NetModel& model) {
  const double blank = model.blank ? model.blank->gross - model.blank->continuum : 0.0;
  return model.sample.gross - model.sample.continuum - BlankScale(model) * blank;
}

double NetCountsVariance(const NetModel& model) {
  const double blank = model.blank ? model.blank->gross + model.blank->continuumVariance : 0.0;
  return model.sample.gross + model.sample.continuumVariance + Square(BlankScale(model)) * blank;
}

double BackgroundCounts(const NetModel& model) { return model.sample.gross - NetCounts(model); }

double CurrieNullVariance(const NetModel& model) {
  const RegionMeasurement& s = model.sample;
  const double nullGross = std::max(0.0, s.exposure * BlankRate(model) + s.continuum);
  const double blank = model.blank ? model.blank->gross + model.blank->continuumVariance : 0.0;
  return nullGross + s.continuumVariance + Square(BlankScale(model)) * blank;
}

Measurand Evaluate(const NetModel& model, const Conversion& conversion,
                   const LimitOptions& options) {
  const double w = conversion.factor;
  const double urel = conversion.relativeUncertainty;
  Measurand y;
  y.value = w * NetRate(model);
  y.uncertainty = std::sqrt(Square(w) * NetRateVariance(model) + Square(y.value * urel));
  if (options.method == LimitsMethod::Currie) {
    const CharacteristicLimits counts =
        CurrieLimits(CurrieNullVariance(model), options.kAlpha, options.kBeta);
    const double perCount = w / model.sample.exposure;
    y.limits.decisionThreshold = perCount * counts.decisionThreshold;
    if (counts.detectionLimit) y.limits.detectionLimit = perCount * *counts.detectionLimit;
  } else {
    const TildeVariance variance = [&](double trueValue) {
      return Square(w) * NetRateTildeVariance(model, trueValue / w) + Square(trueValue * urel);
    };
    y.limits = IsoLimits(variance, options.kAlpha, options.kBeta);
  }
  y.aboveDecisionThreshold = y.value > y.limits.decisionThreshold;
  return y;
}

}  // namespace spectro::tool
