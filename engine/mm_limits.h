// The limits a Michaelis-Menten fit (models 10-12) can run to, in words for the verdict on a
// fit: Km far above every concentration (elimination is linear), far below them (elimination
// runs at the constant rate Vm), Ka too fast for the first sample or too slow for the last, or a
// parameter <= 0.
#pragma once

#include <string>
#include <vector>

#include "engine/fit_workspace.h"

namespace felk {

// Km above this multiple of the largest concentration: Vm C / (Km + C) is Vm / Km C within 1 %.
inline constexpr float kLinearKmOverCmax = 100;
// Km below this share of the smallest positive concentration: the rate is Vm within 1 %.
inline constexpr float kConstantRateKmOverCmin = 0.01f;
// Ka above this over t(1): the absorption is over before the first sample.
inline constexpr float kFastestKaTimesFirstSample = 100;
// Ka below this over the last sampling time: the absorption has hardly begun at the last sample,
// so that only the input rate Ka Dose / V shows.
inline constexpr float kSlowestKaTimesLastSample = 0.01f;

// ws holds a fit of model 10, 11 or 12 (its curve, ParamCount and Params). Empty for any other
// model.
std::vector<std::string> MichaelisMentenLimits(const FitWorkspace& ws);

}  // namespace felk
