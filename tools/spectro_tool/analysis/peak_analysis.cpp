#include "spectro_tool/analysis/peak_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "spectro_tool/analysis/peak_search.h"
#include "spectro_tool/decimal_text.h"

namespace spectro::tool::analysis {
namespace {

constexpr double kSigmaPerFwhm = 1.0 / 2.3548200450309493;
// Peaks closer than this many expected FWHM are fitted together; a group's
// span runs from kLeftFwhm below its first peak (room for a tail) to
// kRightFwhm above its last, so that spans of different groups never overlap.
constexpr double kGroupFwhm = 5.0;
constexpr double kLeftFwhm = 3.0;
constexpr double kRightFwhm = 2.0;
constexpr double kSameFwhm = 0.5;  // an asked-for peak this near a found one replaces it
constexpr std::array<double, 2> kTailStarts = {1.0, 2.0};
constexpr int kExtraChannels = 4;  // the least degrees of freedom of a fit

struct Wanted {
  double centre = 0;
  bool asked = false;
};

bool IsSaturated(double count) { return count >= SATURATED_COUNT; }

std::vector<FitStart> StartsFor(std::span<const double> counts, const std::vector<Wanted>& peaks,
                                int from, int to, double fwhm) {
  // A straight line through the ends of the span, and the counts above it near each peak.
  const auto at = [&](int i) { return counts[static_cast<std::size_t>(i)]; };
  const double left = at(from);
  const double right = at(to - 1);
  std::vector<FitStart> starts;
  for (const Wanted& peak : peaks) {
    double area = 0;
    for (int i = from; i < to; ++i) {
      const double x = i + 0.5;
      if (std::fabs(x - peak.centre) > fwhm || IsSaturated(at(i))) continue;
      const double line = left + (right - left) * (x - from) / std::max(to - from - 1, 1);
      area += at(i) - line;
    }
    starts.push_back(FitStart{peak.centre, std::max(area, 1.0)});
  }
  return starts;
}

FitRequest RequestFor(std::span<const double> counts, const std::vector<Wanted>& peaks, int from,
                      int to, const AnalysisSettings& settings, GroupResult& group) {
  FitRequest request;
  for (int i = from; i < to; ++i) {
    const double n = counts[static_cast<std::size_t>(i)];
    if (IsSaturated(n)) {
      group.saturated.push_back(i + 1);
      continue;
    }
    request.channels.push_back(FitChannel{static_cast<double>(i), i + 1.0, n});
  }
  request.peaks = StartsFor(counts, peaks, from, to, settings.searchFwhm);
  request.sigma = settings.searchFwhm * kSigmaPerFwhm;
  request.method = settings.method;
  return request;
}

// Starts from an earlier fit of the same peaks.
FitRequest Restarted(const FitRequest& base, const FitResult& fit, TailMode mode, double tail) {
  FitRequest request = base;
  request.tailMode = mode;
  request.tail = tail;
  if (!base.sigmaFixed) request.sigma = fit.values[SigmaIndex(base)];
  for (std::size_t p = 0; p < base.peaks.size(); ++p) {
    request.peaks[p].centre = fit.values[CentreIndex(base, p)];
    request.peaks[p].area = fit.values[AreaIndex(base, p)];
  }
  return request;
}

std::string Span(const GroupResult& group) {
  return "channels " + std::to_string(group.firstChannel) + " to " +
         std::to_string(group.lastChannel);
}

// Whether a fit that did not converge ran to a width the channels cannot resolve.
bool Narrowed(const GroupResult& group) {
  const int sigma = SigmaIndex(group.request);
  if (sigma < 0 || group.fit.values.size() == 0) return false;
  const int tail = TailIndex(group.request);
  const Eigen::VectorXd& v = group.fit.values;
  return FullWidthAtHalfMaximum(v[sigma], tail >= 0 ? v[tail] : group.request.tail) < SMALLEST_FWHM;
}

double SigmaFor(double fwhm, double tail) { return fwhm / FullWidthAtHalfMaximum(1, tail); }

// Whether the fit measures the group's width to within WIDTH_DETERMINED.
bool WidthDetermined(const GroupResult& group) {
  const FitRequest& request = group.request;
  const int sigma = SigmaIndex(request);
  if (sigma < 0) return true;
  const int tail = TailIndex(request);
  const Eigen::VectorXd& v = group.fit.values;
  const auto fwhm = [&](const Eigen::VectorXd& x) {
    return FullWidthAtHalfMaximum(x[sigma], tail >= 0 ? x[tail] : request.tail);
  };
  return PropagatedSigma(fwhm, v, group.fit.covariance) <= WIDTH_DETERMINED * fwhm(v);
}

// Fits one group: plain, then with a free tail when it is to be tested; with
// the expected width when the counts do not determine it.
void FitGroup(std::span<const double> counts, const std::vector<Wanted>& peaks, int from, int to,
              const AnalysisSettings& settings, GroupResult& group) {
  group.firstChannel = from + 1;
  group.lastChannel = to;
  FitRequest request = RequestFor(counts, peaks, from, to, settings, group);
  const int parameters =
      3 + (settings.tailMode == TailMode::Free ? 1 : 0) + 2 * static_cast<int>(peaks.size());
  if (static_cast<int>(request.channels.size()) < parameters + kExtraChannels) {
    group.refusal = Span(group) + " hold too few channels that are not saturated for a fit";
    group.request = request;
    return;
  }
  request.tailMode = settings.tailMode == TailMode::Fixed ? TailMode::Fixed : TailMode::None;
  request.tail = settings.tail;
  FitResult plain = FitPeaks(request);
  group.request = request;
  group.fit = plain;
  if (settings.tailMode == TailMode::Free && plain.outcome == FitOutcome::Converged) {
    for (const double start : kTailStarts) {
      const FitRequest tailed = Restarted(request, plain, TailMode::Free, start);
      FitResult fit = FitPeaks(tailed);
      if (fit.outcome != FitOutcome::Converged) continue;
      const double statistic = 2 * (plain.objective - fit.objective);
      if (statistic > group.tailStatistic) group.tailStatistic = statistic;
      if (statistic >= TAIL_TEST_LIMIT && (!group.tailed || fit.objective < group.fit.objective)) {
        group.tailed = true;
        group.request = tailed;
        group.fit = fit;
      }
    }
  }
  if (group.fit.outcome == FitOutcome::Converged && !WidthDetermined(group)) {
    // The counts do not fix the width: the expected one, with the tail given or none.
    const TailMode mode = settings.tailMode == TailMode::Fixed ? TailMode::Fixed : TailMode::None;
    FitRequest fixed = Restarted(request, plain, mode, settings.tail);
    fixed.sigmaFixed = true;
    fixed.sigma = SigmaFor(settings.searchFwhm, mode == TailMode::Fixed ? settings.tail : 0);
    group.request = fixed;
    group.fit = FitPeaks(fixed);
    group.tailed = false;
    group.widthFixed = true;
  }
  switch (group.fit.outcome) {
    case FitOutcome::Converged:
      break;
    case FitOutcome::NotConverged:
      group.refusal = Narrowed(group) ? "narrower than the channels resolve: the fit of " +
                                            Span(group) + " runs to a FWHM below 1.5 channels"
                                      : "the fit of " + Span(group) + " does not converge";
      break;
    case FitOutcome::Singular:
      group.refusal = "the counts of " + Span(group) + " do not determine the fit";
      break;
  }
}

PeakResult ResultOf(const GroupResult& group, int groupIndex, std::size_t p, bool asked) {
  PeakResult peak;
  peak.group = groupIndex;
  peak.asked = asked;
  const FitRequest& request = group.request;
  if (!group.refusal.empty()) {
    peak.centre = request.peaks.empty() ? 0 : request.peaks[p].centre;
    peak.refusal = group.refusal;
    return peak;
  }
  const Eigen::VectorXd& v = group.fit.values;
  const Eigen::MatrixXd& cov = group.fit.covariance;
  const int area = AreaIndex(request, p);
  const int centre = CentreIndex(request, p);
  const int tail = TailIndex(request);
  const PeakShape shape = ShapeOf(request, v, p);
  peak.centre = v[centre];
  peak.centreSigma = std::sqrt(cov(centre, centre));
  peak.area = v[area];
  peak.areaSigma = std::sqrt(cov(area, area));
  peak.significance = peak.area / peak.areaSigma;
  peak.tail = shape.tail;
  peak.tailSigma = tail >= 0 ? std::sqrt(cov(tail, tail)) : 0;
  peak.widthFixed = group.widthFixed;
  const auto fwhm = [&](const Eigen::VectorXd& x) {
    const int sigma = SigmaIndex(request);
    return FullWidthAtHalfMaximum(sigma >= 0 ? x[sigma] : shape.sigma,
                                  tail >= 0 ? x[tail] : shape.tail);
  };
  peak.fwhm = fwhm(v);
  peak.fwhmSigma = PropagatedSigma(fwhm, v, cov);
  const double middle = group.fit.middle;
  const auto background = [&](const Eigen::VectorXd& x) {
    const double halfWidth = BACKGROUND_HALF_WIDTH * fwhm(x);
    return 2 * halfWidth * (x[PARAM_LEVEL] + x[PARAM_SLOPE] * (x[centre] - middle));
  };
  peak.background = background(v);
  peak.backgroundSigma = PropagatedSigma(background, v, cov);
  if (peak.fwhm < SMALLEST_FWHM) {
    peak.refusal = "narrower than the channels resolve: a FWHM of " + FixedDecimal(peak.fwhm, 2) +
                   " channels, below 1.5";
  }
  return peak;
}

// Puts the wanted peaks into groups and fits each; found peaks that the fit
// finds insignificant are dropped and their group fitted again.
PeakAnalysis Analyse(std::span<const double> counts, std::vector<Wanted> wanted,
                     const AnalysisSettings& settings, bool cut) {
  PeakAnalysis analysis;
  for (std::size_t i = 0; i < counts.size(); ++i)
    if (IsSaturated(counts[i])) analysis.saturated.push_back(static_cast<int>(i) + 1);
  std::sort(wanted.begin(), wanted.end(),
            [](const Wanted& a, const Wanted& b) { return a.centre < b.centre; });
  const double fwhm = settings.searchFwhm;
  const int last = static_cast<int>(counts.size());
  std::size_t begin = 0;
  while (begin < wanted.size()) {
    std::size_t end = begin + 1;
    while (end < wanted.size() && wanted[end].centre - wanted[end - 1].centre < kGroupFwhm * fwhm)
      ++end;
    std::vector<Wanted> members(wanted.begin() + static_cast<std::ptrdiff_t>(begin),
                                wanted.begin() + static_cast<std::ptrdiff_t>(end));
    const int from =
        std::max(0, static_cast<int>(std::floor(members.front().centre - kLeftFwhm * fwhm)));
    const int to =
        std::min(last, static_cast<int>(std::ceil(members.back().centre + kRightFwhm * fwhm)));
    GroupResult group;
    for (;;) {
      group = GroupResult{};
      FitGroup(counts, members, from, to, settings, group);
      if (!cut || !group.refusal.empty()) break;
      std::vector<Wanted> kept;
      for (std::size_t p = 0; p < members.size(); ++p) {
        const PeakResult result = ResultOf(group, 0, p, members[p].asked);
        if (members[p].asked || result.significance >= settings.threshold)
          kept.push_back(members[p]);
      }
      if (kept.size() == members.size()) break;
      members = kept;
      if (members.empty()) break;
    }
    if (!members.empty()) {
      const int index = static_cast<int>(analysis.groups.size());
      for (std::size_t p = 0; p < members.size(); ++p)
        analysis.peaks.push_back(ResultOf(group, index, p, members[p].asked));
      analysis.groups.push_back(std::move(group));
    }
    begin = end;
  }
  return analysis;
}

}  // namespace

PeakAnalysis AnalysePeaks(std::span<const double> counts, const AnalysisSettings& settings) {
  std::vector<Wanted> wanted;
  for (const double centre : settings.centres)
    wanted.push_back(Wanted{centre, true});
  for (const SearchCandidate& found :
       SearchPeaks(counts, settings.searchFwhm, settings.threshold)) {
    const bool replaced =
        std::any_of(settings.centres.begin(), settings.centres.end(), [&](double centre) {
          return std::fabs(centre - found.centre) < kSameFwhm * settings.searchFwhm;
        });
    if (!replaced) wanted.push_back(Wanted{found.centre, false});
  }
  return Analyse(counts, wanted, settings, true);
}

PeakAnalysis FitPeaksAt(std::span<const double> counts, const std::vector<double>& centres,
                        const AnalysisSettings& settings) {
  std::vector<Wanted> wanted;
  for (const double centre : centres)
    wanted.push_back(Wanted{centre, true});
  return Analyse(counts, wanted, settings, false);
}

}  // namespace spectro::tool::analysis
