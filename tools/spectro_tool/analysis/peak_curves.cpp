#include "spectro_tool/analysis/peak_curves.h"

#include "state/acquisition_state.h"

namespace spectro::tool::analysis {

std::vector<std::vector<CurvePoint>> FitCurves(const PeakAnalysis& analysis, double step) {
  std::vector<std::vector<CurvePoint>> curves;
  for (const GroupResult& group : analysis.groups) {
    if (!group.refusal.empty()) continue;
    const Eigen::VectorXd& v = group.fit.values;
    std::vector<CurvePoint> curve;
    const double from = group.firstChannel - 1;
    const double to = group.lastChannel;
    for (double x = from; x <= to + 1e-9; x += step) {
      CurvePoint point;
      point.x = x;
      point.background = v[PARAM_LEVEL] + v[PARAM_SLOPE] * (x - group.fit.middle);
      point.model = point.background;
      for (std::size_t p = 0; p < group.request.peaks.size(); ++p)
        point.model += v[AreaIndex(group.request, p)] * DensityAt(ShapeOf(group.request, v, p), x);
      curve.push_back(point);
    }
    curves.push_back(std::move(curve));
  }
  return curves;
}

}  // namespace spectro::tool::analysis

namespace spectro::tool {

std::vector<double> ChannelCounts(const SpectrumWords& words) {
  std::vector<double> counts;
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel)
    counts.push_back(words[static_cast<std::size_t>(channel)]);
  return counts;
}

}  // namespace spectro::tool
