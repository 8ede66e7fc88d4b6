// The fit of one peak, or of a group of overlapping peaks, to the counts of
// a span of channels: the peaks (peak_shape.h, one width and one tail for the
// group) on a local linear background, B(x) = level + slope * (x - middle)
// counts per channel. The fit maximises the Poisson likelihood of the
// counts; its uncertainties are the inverse of the observed Fisher
// information (the second derivatives of -ln L at the maximum). A weighted
// least-squares fit (Neyman's chi-square, weights 1 / max(n, 1)) of the same
// model is here too, as the method the likelihood fit replaces: it biases
// the areas low at low counts. Pure functions; Eigen for the linear algebra.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "spectro_tool/analysis/peak_shape.h"

namespace spectro::tool::analysis {

// One channel of the fit: its span in channel positions and its counts.
struct FitChannel {
  double from = 0;
  double to = 1;
  double counts = 0;
};

enum class FitMethod : std::uint8_t { PoissonLikelihood, NeymanChiSquare };

enum class TailMode : std::uint8_t {
  None,   // plain Gaussians
  Free,   // the tail is fitted with the rest
  Fixed,  // the tail given in FitRequest::tail
};

struct FitStart {
  double centre = 0;  // channel position
  double area = 0;    // counts
};

struct FitRequest {
  std::vector<FitChannel> channels;  // in increasing position; saturated ones left out
  std::vector<FitStart> peaks;
  double sigma = 1;  // the start of the group's width, or its value when fixed
  bool sigmaFixed = false;
  TailMode tailMode = TailMode::None;
  double tail = 0;  // the fixed tail, or the start of a free one
  FitMethod method = FitMethod::PoissonLikelihood;
};

// The parameters' places in FitResult::values and ::covariance.
inline constexpr int PARAM_LEVEL = 0;
inline constexpr int PARAM_SLOPE = 1;
// Then the width (unless fixed), the tail (when free) and each peak's area
// and centre.
int SigmaIndex(const FitRequest& request);  // -1 for a fixed width
int TailIndex(const FitRequest& request);   // -1 without a free tail
int AreaIndex(const FitRequest& request, std::size_t peak);
int CentreIndex(const FitRequest& request, std::size_t peak);

inline constexpr double TAIL_SMALLEST = 0.2;  // sigmas: a longer tail is refused as none
inline constexpr double TAIL_LARGEST = 5.0;   // beyond, the tail holds no counts to speak of

enum class FitOutcome : std::uint8_t {
  Converged,
  NotConverged,  // no maximum found within the iterations allowed
  Singular,      // the information matrix has no inverse: the data do not fix the parameters
};

struct FitResult {
  FitOutcome outcome = FitOutcome::NotConverged;
  Eigen::VectorXd values;
  Eigen::MatrixXd covariance;  // valid only when Converged
  double middle = 0;           // the background's reference position
  double objective = 0;        // -ln L (without the constant ln n! terms), or chi-square / 2
  double deviance = 0;         // the Poisson deviance of the counts from the model
  int degreesOfFreedom = 0;    // channels less parameters
  int iterations = 0;
};

FitResult FitPeaks(const FitRequest& request);

// The peak's shape from fitted values (`values` laid out as for `request`).
PeakShape ShapeOf(const FitRequest& request, const Eigen::VectorXd& values, std::size_t peak);

// The model's counts in one channel.
double ModelCounts(const FitRequest& request, const Eigen::VectorXd& values, double middle,
                   const FitChannel& channel);

// The 1-sigma uncertainty of f(values) by the delta method: its gradient
// (by central differences) through the covariance.
double PropagatedSigma(const std::function<double(const Eigen::VectorXd&)>& f,
                       const Eigen::VectorXd& values, const Eigen::MatrixXd& covariance);

}  // namespace spectro::tool::analysis
