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
// with_std_errors, StdErrors. Not identifiable: a rate constant not above 0 or a negative lag
// time (outside the model's domain), two rate constants within 1 % of each other (they merge),
// a rate constant above 100 / t(1) or whose term has decayed below 1e-6 by t(1) (it runs to
// infinity), a coefficient whose term stays below 0.1 % of the highest concentration at every
// sample (it runs to 0), a coefficient of variation above 100 %, or a Wss above that of the
// route's model with fewer compartments fitted to the same data and weight; for models 10-12
// also the limits of MichaelisMentenLimits (mm_limits.h). Each reason names its limit in words,
// e.g. "ka runs to infinity: the data hold no absorption phase".
FitVerdict JudgeFit(const FitWorkspace& ws, bool with_std_errors);

}  // namespace felk
