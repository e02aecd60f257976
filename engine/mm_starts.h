// Starting values for the Michaelis-Menten models 10-12 in the automatic and batch
// computations. On noisy data the Michaelis-Menten estimate often gives no curve at all
// (Km or Vm <= 0); the fit then starts from the one-compartment linear fit of the same data,
// turned into Michaelis-Menten parameters over a small grid of Km.
#pragma once

#include <vector>

#include "engine/fit_workspace.h"
#include "engine/mm_estimate.h"

namespace felk {

// Whether P(1..param_count) of models 10-12 describe a curve: every one finite and > 0.
bool MmParamsPossible(const ParamArray& p, int param_count);

// Starts from the route's one-compartment linear model (1, 4 or 7) fitted to ws's curve and
// weight: V (and Ka) from its parameters, Km at multiples of the largest concentration Cmax and
// Vm = k (Km + Cmax), the elimination rate of the linear fit at Cmax. The linear model is
// fitted under each weight (and, extravascular, taken with k and ka exchanged too); each Km
// (with and without the exchange) keeps its variant with the smallest Wss of the package's curve
// under ws's weight. Ordered by that Wss, best first; empty when the linear model cannot be fitted.
// ws holds the curve, ModelNo (10-12), ParamCount, WeightCode and InitialAmount.
std::vector<ParamArray> MmFallbackStarts(const FitWorkspace& ws);

// ws.Params, ParamCount and InitialAmount for the fit: the estimate when it is possible, else
// the best fallback start. False when there is neither.
bool ChooseMmStart(FitWorkspace& ws, const MmEstimateResult& estimate);

}  // namespace felk
