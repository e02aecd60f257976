// A global search for starting points of models 1-9 that uses the curves' structure: once the
// rate constants (and the lag time) are fixed, every curve is a sum of exponential terms whose
// coefficients enter linearly. The rates are searched on a logarithmic grid that covers the
// data, the lag time between 0 and the time of the highest sample, and the coefficients of each
// grid point follow from one small weighted linear least-squares solve.
#pragma once

#include <vector>

#include "engine/fit_workspace.h"

namespace felk {

// Up to `count` starts of `model` (1-9), smallest Wss first, on the curve and ws.Weights. The
// grid points are kept apart: no two starts lie on neighbouring grid points of every rate and
// the lag time. Rates run over a factor-2 grid from 0.1 / t(N) to 100 / t(1) (t(1) the first
// positive time); points before a lag time count with the curve 0 there. Empty for other
// models or when the curve has no positive time.
std::vector<ParamArray> SeparableStarts(const FitWorkspace& ws, int model, int count = 3);

}  // namespace felk
