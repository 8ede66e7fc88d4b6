#include "spectro_tool/analysis/peak_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace spectro::tool::analysis {
namespace {

constexpr int kMostIterations = 200;
constexpr double kStartDamping = 1e-3;
constexpr double kDampingUp = 10;
constexpr double kDampingDown = 0.3;
constexpr double kMostDamping = 1e12;
// Converged when a step promises less than this fall of -ln L, a step of
// about 1e-6 standard deviations: far below the 0.5 that one is worth, and
// small enough that rounding differences between platforms stay out of the
// figures reported. A fit that stalls within rounding converges at kStallFall.
constexpr double kPromisedFall = 1e-12;
constexpr double kStallFall = 1e-8;
constexpr double kSmallestSigma = 0.05;   // channels; narrower is refused by the analysis
constexpr double kTailStep = 1e-5;        // for the derivative by the tail
constexpr double kDifferenceStep = 1e-4;  // relative, for the observed information
constexpr double kSmallestModel = 1e-300;

struct Layout {
  int sigma = -1;
  int tail = -1;
  int firstPeak = 0;
  int size = 0;
};

Layout LayoutOf(const FitRequest& request) {
  Layout layout;
  int next = PARAM_SLOPE + 1;
  if (!request.sigmaFixed) layout.sigma = next++;
  if (request.tailMode == TailMode::Free) layout.tail = next++;
  layout.firstPeak = next;
  layout.size = layout.firstPeak + 2 * static_cast<int>(request.peaks.size());
  return layout;
}

double TailValue(const FitRequest& request, const Layout& layout, const Eigen::VectorXd& v) {
  switch (request.tailMode) {
    case TailMode::None:
      return 0;
    case TailMode::Fixed:
      return request.tail;
    case TailMode::Free:
      return v[layout.tail];
  }
  return 0;
}

double SigmaValue(const FitRequest& request, const Layout& layout, const Eigen::VectorXd& v) {
  return layout.sigma >= 0 ? v[layout.sigma] : request.sigma;
}

double Middle(const FitRequest& request) {
  return 0.5 * (request.channels.front().from + request.channels.back().to);
}

// The model's counts of every channel, and (when `jacobian` is given) their
// derivatives by every parameter, a row a channel.
void Evaluate(const FitRequest& request, const Layout& layout, const Eigen::VectorXd& v,
              double middle, Eigen::VectorXd& model, Eigen::MatrixXd* jacobian) {
  const std::size_t n = request.channels.size();
  model.resize(static_cast<Eigen::Index>(n));
  if (jacobian != nullptr) jacobian->setZero(static_cast<Eigen::Index>(n), layout.size);
  const double sigma = SigmaValue(request, layout, v);
  const double tail = TailValue(request, layout, v);
  for (std::size_t c = 0; c < n; ++c) {
    const FitChannel& ch = request.channels[c];
    const auto row = static_cast<Eigen::Index>(c);
    const double offset = 0.5 * (ch.from + ch.to) - middle;
    const double width = ch.to - ch.from;
    double m = (v[PARAM_LEVEL] + v[PARAM_SLOPE] * offset) * width;
    if (jacobian != nullptr) {
      (*jacobian)(row, PARAM_LEVEL) = width;
      (*jacobian)(row, PARAM_SLOPE) = offset * width;
    }
    for (std::size_t p = 0; p < request.peaks.size(); ++p) {
      const int areaIndex = layout.firstPeak + 2 * static_cast<int>(p);
      const double area = v[areaIndex];
      const PeakShape shape{v[areaIndex + 1], sigma, tail};
      const double share = ShareBetween(shape, ch.from, ch.to);
      m += area * share;
      if (jacobian == nullptr) continue;
      const double low = DensityAt(shape, ch.from);
      const double high = DensityAt(shape, ch.to);
      (*jacobian)(row, areaIndex) = share;
      (*jacobian)(row, areaIndex + 1) = area * (low - high);
      const double tLow = (ch.from - shape.centre) / sigma;
      const double tHigh = (ch.to - shape.centre) / sigma;
      if (layout.sigma >= 0) (*jacobian)(row, layout.sigma) += area * (tLow * low - tHigh * high);
      if (layout.tail >= 0) {
        PeakShape up = shape;
        PeakShape down = shape;
        up.tail += kTailStep;
        down.tail -= kTailStep;
        (*jacobian)(row, layout.tail) +=
            area * (ShareBetween(up, ch.from, ch.to) - ShareBetween(down, ch.from, ch.to)) /
            (2 * kTailStep);
      }
    }
    model[row] = m;
  }
}

// -ln L (Poisson, without ln n!) or half the chi-square; infinite where the
// model is not a possible mean.
double Objective(const FitRequest& request, const Eigen::VectorXd& model) {
  double sum = 0;
  for (std::size_t c = 0; c < request.channels.size(); ++c) {
    const double n = request.channels[c].counts;
    const double m = model[static_cast<Eigen::Index>(c)];
    if (request.method == FitMethod::PoissonLikelihood) {
      if (!(m > 0)) return std::numeric_limits<double>::infinity();
      sum += m - n * std::log(m);
    } else {
      const double r = n - m;
      sum += 0.5 * r * r / std::max(n, 1.0);
    }
  }
  return std::isfinite(sum) ? sum : std::numeric_limits<double>::infinity();
}

// Per channel, the objective's derivative by the model's counts, and its
// second derivative: expected (Fisher scoring, for the steps) and observed
// (for the uncertainties).
struct ChannelTerms {
  Eigen::VectorXd slope;
  Eigen::VectorXd expected;
  Eigen::VectorXd observed;
};

ChannelTerms TermsOf(const FitRequest& request, const Eigen::VectorXd& model) {
  const auto n = static_cast<Eigen::Index>(request.channels.size());
  ChannelTerms terms{Eigen::VectorXd(n), Eigen::VectorXd(n), Eigen::VectorXd(n)};
  for (Eigen::Index c = 0; c < n; ++c) {
    const double counts = request.channels[static_cast<std::size_t>(c)].counts;
    const double m = std::max(model[c], kSmallestModel);
    if (request.method == FitMethod::PoissonLikelihood) {
      terms.slope[c] = 1 - counts / m;
      terms.expected[c] = 1 / m;
      terms.observed[c] = counts / (m * m);
    } else {
      const double w = 1 / std::max(counts, 1.0);
      terms.slope[c] = (m - counts) * w;
      terms.expected[c] = w;
      terms.observed[c] = w;
    }
  }
  return terms;
}

// The gradient of the objective and its expected curvature (J' W J), for the step.
void Scoring(const FitRequest& request, const Eigen::VectorXd& model, const Eigen::MatrixXd& j,
             Eigen::VectorXd& gradient, Eigen::MatrixXd& curvature) {
  const ChannelTerms terms = TermsOf(request, model);
  gradient = j.transpose() * terms.slope;
  curvature = j.transpose() * terms.expected.asDiagonal() * j;
}

bool Admissible(const FitRequest& request, const Layout& layout, const Eigen::VectorXd& v) {
  if (!v.allFinite()) return false;
  const double from = request.channels.front().from;
  const double to = request.channels.back().to;
  const double sigma = SigmaValue(request, layout, v);
  if (sigma < kSmallestSigma || sigma > to - from) return false;
  if (layout.tail >= 0 && (v[layout.tail] < TAIL_SMALLEST || v[layout.tail] > TAIL_LARGEST))
    return false;
  for (std::size_t p = 0; p < request.peaks.size(); ++p) {
    const double centre = v[layout.firstPeak + 2 * static_cast<int>(p) + 1];
    if (centre < from || centre > to) return false;
  }
  return true;
}

// The observed information: the second derivatives of the objective, from
// the analytic first derivatives of the model and central differences of them.
Eigen::MatrixXd ObservedInformation(const FitRequest& request, const Layout& layout,
                                    const Eigen::VectorXd& v, double middle) {
  Eigen::VectorXd model;
  Eigen::MatrixXd j;
  Evaluate(request, layout, v, middle, model, &j);
  const ChannelTerms terms = TermsOf(request, model);
  Eigen::MatrixXd information = j.transpose() * terms.observed.asDiagonal() * j;
  // The model's own curvature, by the parameters that it is not linear in.
  for (int k = 0; k < layout.size; ++k) {
    if (k == PARAM_LEVEL || k == PARAM_SLOPE) continue;
    const double step = kDifferenceStep * std::max(1.0, std::fabs(v[k]));
    Eigen::VectorXd up = v;
    Eigen::VectorXd down = v;
    up[k] += step;
    down[k] -= step;
    Eigen::VectorXd ignored;
    Eigen::MatrixXd jUp;
    Eigen::MatrixXd jDown;
    Evaluate(request, layout, up, middle, ignored, &jUp);
    Evaluate(request, layout, down, middle, ignored, &jDown);
    information.col(k) += (jUp - jDown).transpose() * terms.slope / (2 * step);
  }
  return 0.5 * (information + information.transpose());
}

}  // namespace

int SigmaIndex(const FitRequest& request) { return LayoutOf(request).sigma; }

int TailIndex(const FitRequest& request) { return LayoutOf(request).tail; }

int AreaIndex(const FitRequest& request, std::size_t peak) {
  return LayoutOf(request).firstPeak + 2 * static_cast<int>(peak);
}

int CentreIndex(const FitRequest& request, std::size_t peak) {
  return AreaIndex(request, peak) + 1;
}

FitResult FitPeaks(const FitRequest& request) {
  FitResult result;
  const Layout layout = LayoutOf(request);
  result.middle = Middle(request);
  result.degreesOfFreedom = static_cast<int>(request.channels.size()) - layout.size;
  if (result.degreesOfFreedom < 1) {
    result.outcome = FitOutcome::Singular;
    return result;
  }

  // The start: the background through the first and last channels.
  Eigen::VectorXd v = Eigen::VectorXd::Zero(layout.size);
  const FitChannel& first = request.channels.front();
  const FitChannel& last = request.channels.back();
  const double firstMiddle = 0.5 * (first.from + first.to);
  const double lastMiddle = 0.5 * (last.from + last.to);
  v[PARAM_LEVEL] = std::max(0.5 * (first.counts + last.counts), 0.5);
  v[PARAM_SLOPE] = (last.counts - first.counts) / std::max(lastMiddle - firstMiddle, 1.0);
  if (layout.sigma >= 0) v[layout.sigma] = request.sigma;
  if (layout.tail >= 0) v[layout.tail] = std::clamp(request.tail, TAIL_SMALLEST, TAIL_LARGEST);
  for (std::size_t p = 0; p < request.peaks.size(); ++p) {
    v[layout.firstPeak + 2 * static_cast<int>(p)] = std::max(request.peaks[p].area, 1.0);
    v[layout.firstPeak + 2 * static_cast<int>(p) + 1] = request.peaks[p].centre;
  }
  // A background that is nowhere negative over the span, for the likelihood.
  const double halfSpan = 0.5 * (last.to - first.from);
  v[PARAM_SLOPE] =
      std::clamp(v[PARAM_SLOPE], -0.9 * v[PARAM_LEVEL] / halfSpan, 0.9 * v[PARAM_LEVEL] / halfSpan);

  Eigen::VectorXd model;
  Eigen::MatrixXd j;
  Evaluate(request, layout, v, result.middle, model, &j);
  double objective = Objective(request, model);
  double damping = kStartDamping;
  bool converged = false;
  int iteration = 0;
  for (; iteration < kMostIterations && !converged; ++iteration) {
    Eigen::VectorXd gradient;
    Eigen::MatrixXd curvature;
    Scoring(request, model, j, gradient, curvature);
    bool stepped = false;
    while (!stepped && damping < kMostDamping) {
      Eigen::MatrixXd damped = curvature;
      damped.diagonal() += damping * curvature.diagonal().cwiseMax(1e-12);
      const Eigen::LDLT<Eigen::MatrixXd> solver(damped);
      const Eigen::VectorXd step = solver.solve(-gradient);
      const Eigen::VectorXd trial = v + step;
      Eigen::VectorXd trialModel;
      const bool admissible = step.allFinite() && Admissible(request, layout, trial);
      double trialObjective = std::numeric_limits<double>::infinity();
      if (admissible) {
        Evaluate(request, layout, trial, result.middle, trialModel, nullptr);
        trialObjective = Objective(request, trialModel);
      }
      if (trialObjective <= objective) {
        const double promised = -0.5 * gradient.dot(step);
        v = trial;
        converged = promised < kPromisedFall;
        objective = trialObjective;
        damping = std::max(damping * kDampingDown, 1e-9);
        stepped = true;
      } else {
        damping *= kDampingUp;
      }
    }
    if (!stepped) break;  // no step lowers the objective: at a minimum within rounding
    Evaluate(request, layout, v, result.middle, model, &j);
  }
  if (!converged) {
    // A stall at the smallest damping steps is a minimum when the gradient is flat.
    Eigen::VectorXd gradient;
    Eigen::MatrixXd curvature;
    Scoring(request, model, j, gradient, curvature);
    const Eigen::LDLT<Eigen::MatrixXd> solver(curvature);
    const Eigen::VectorXd step = solver.solve(-gradient);
    converged = step.allFinite() && -0.5 * gradient.dot(step) < kStallFall;
  }
  result.values = v;
  result.objective = objective;
  result.iterations = iteration;
  double deviance = 0;
  for (std::size_t c = 0; c < request.channels.size(); ++c) {
    const double n = request.channels[c].counts;
    const double m = std::max(model[static_cast<Eigen::Index>(c)], kSmallestModel);
    deviance += 2 * (m - n + (n > 0 ? n * std::log(n / m) : 0));
  }
  result.deviance = deviance;
  if (!converged) {
    result.outcome = FitOutcome::NotConverged;
    return result;
  }
  const Eigen::MatrixXd information = ObservedInformation(request, layout, v, result.middle);
  const Eigen::LDLT<Eigen::MatrixXd> inverse(information);
  if (inverse.info() != Eigen::Success || !inverse.isPositive() ||
      (inverse.vectorD().array() <= 0).any()) {
    result.outcome = FitOutcome::Singular;
    return result;
  }
  result.covariance = inverse.solve(Eigen::MatrixXd::Identity(layout.size, layout.size));
  result.outcome = result.covariance.allFinite() ? FitOutcome::Converged : FitOutcome::Singular;
  return result;
}

PeakShape ShapeOf(const FitRequest& request, const Eigen::VectorXd& values, std::size_t peak) {
  const Layout layout = LayoutOf(request);
  return PeakShape{values[CentreIndex(request, peak)], SigmaValue(request, layout, values),
                   TailValue(request, layout, values)};
}

double ModelCounts(const FitRequest& request, const Eigen::VectorXd& values, double middle,
                   const FitChannel& channel) {
  const double offset = 0.5 * (channel.from + channel.to) - middle;
  double m = (values[PARAM_LEVEL] + values[PARAM_SLOPE] * offset) * (channel.to - channel.from);
  for (std::size_t p = 0; p < request.peaks.size(); ++p)
    m += values[AreaIndex(request, p)] *
         ShareBetween(ShapeOf(request, values, p), channel.from, channel.to);
  return m;
}

double PropagatedSigma(const std::function<double(const Eigen::VectorXd&)>& f,
                       const Eigen::VectorXd& values, const Eigen::MatrixXd& covariance) {
  Eigen::VectorXd gradient(values.size());
  for (Eigen::Index k = 0; k < values.size(); ++k) {
    const double step = kDifferenceStep * std::max(1.0, std::fabs(values[k]));
    Eigen::VectorXd up = values;
    Eigen::VectorXd down = values;
    up[k] += step;
    down[k] -= step;
    gradient[k] = (f(up) - f(down)) / (2 * step);
  }
  return std::sqrt(std::max(gradient.dot(covariance * gradient), 0.0));
}

}  // namespace spectro::tool::analysis
