// The verdict on a finished fit: whether its parameters are identifiable from the data. For
// models 3, 8 and 9 a rate can run to infinity or two rates merge, and such a fit still ends
// with moderate-looking numbers. The verdict is given beside the stored record, never in it.
#pragma once

#include <string>
#include <vector>

#include "engine/fit_workspace.h"

namespace felk {

struct FitVerdict {
  // Each reason in words; empty when nothing speaks against the fit.
  std::vector<std::string> Reasons;

  bool Identifiable() const { return Reasons.empty(); }
};

// Relative distance below which two rate constants count as one.
inline constexpr float kMergedRates = 0.01f;
// A rate constant above this over the first sampling time decays before the first sample.
inline constexpr float kFastestRateTimesFirstSample = 100;
inline constexpr float kLargestCvPct = 100;

// ws holds a finished fit: the curve, ModelNo, ParamCount, WeightCode, Params, Wss and, when
// with_std_errors, StdErrors. Not identifiable: two rate constants within 1 % of each other, a
// rate constant above 100 / t(1), a coefficient of variation above 100 %, or a Wss above that
// of the route's model with fewer compartments fitted to the same data and weight; for models
// 10-12 also the limits of MichaelisMentenLimits (mm_limits.h).
FitVerdict JudgeFit(const FitWorkspace& ws, bool with_std_errors);

}  // namespace felk
