// Statistical moments: the model-independent analysis of one concentration-time curve. The
// terminal rate K comes from a log-linear regression over the last points; the areas S0, S1,
// S2 under C, t C and t^2 C from time 0 to infinity are the spline areas between the samples
// plus analytic parts before the first and after the last sample.
#pragma once

#include <span>
#include <vector>

namespace felk {

struct FitWorkspace;

enum class MomentsFailure {
  kNone,
  kTooFewPoints,        // fewer than 4 points once the time-zero point is in place
  kUndefinedLogarithm,  // a concentration <= 0 in a regression window
  kNoTerminalRate,      // K <= 0 or not finite
  kNoInitialConcentration,  // route 0: no correlated window at the start of the curve
  kEqualTimes,          // two sampling times equal
  kUndefinedArea,       // the spline areas are not finite
};

// An interval between two samples where the spline went below zero: its share of S0, S1 and S2
// comes from the log-trapezoid (both ends positive and falling) or else the linear trapezoid.
struct MendedInterval {
  float from = 0;  // sampling times, the inserted time-zero point included
  float to = 0;
  bool logarithmic = false;
};

struct MomentsResult {
  MomentsFailure failure = MomentsFailure::kNone;
  float s0 = 0;  // area under the curve
  float s1 = 0;  // area under the first-moment curve
  float s2 = 0;  // area under t^2 C
  float k = 0;   // terminal rate constant
  float p5 = 0;  // extrapolated C0 (route 0), infusion time (route 1), 0 (route 2)
  float correlation_r = 0;  // r of the last regression computed
  std::vector<MendedInterval> mended;  // in time order; empty where the spline stands throughout
  bool ok() const { return failure == MomentsFailure::kNone; }
};

// A log-linear regression of the moments: the rate or intercept it yields and its r.
struct LogRegressionResult {
  bool ok = false;  // false: a concentration <= 0, equal times or no usable window
  float value = 0;  // K (TerminalSlope) or C0 (InitialConcentration)
  float r = 0;
};

// K = |slope| of ln C over the last 3, 4 or 5 points: the first window whose |r| reaches the
// critical value (0.997, 0.95, 0.878), else the window with the largest |r|.
LogRegressionResult TerminalSlope(std::span<const float> t, std::span<const float> c);

// C0 = e^intercept of ln C over the first 3, 4 or 5 points, chosen as in TerminalSlope.
LogRegressionResult InitialConcentration(std::span<const float> t, std::span<const float> c);

// Moments of the points (t(1..N), c(1..N)) for the route (0 injection, 1 infusion,
// 2 extravascular). The points themselves are not changed.
MomentsResult StatisticalMoments(std::span<const float> t, std::span<const float> c,
                                 int route_code, float infusion_time);

// The same on the workspace's curve; on success `CorrelationR` holds r.
MomentsResult StatisticalMoments(FitWorkspace& ws);

}  // namespace felk
