// Further starting points for the fits of the automatic and batch computations, beside the
// curve-stripping estimate: lag-time candidates for the models with lag, and two-compartment
// starts grown from a one-compartment fit.
#pragma once

#include <vector>

#include "engine/fit_workspace.h"

namespace felk {

// Model 6 or 8 starts at several lag times between 0 (or the last zero concentration before the
// first positive one) and the first sampling time with a positive concentration. Each is curve
// stripped on the times after its lag time, counted from it; model 6's coefficient is then
// solved linearly over all points. Uses the curve and ws.Weights; candidates that leave too few
// points to strip, or that give no finite values, are left out.
std::vector<ParamArray> LagTimeStarts(const FitWorkspace& ws, int lag_model);

// Model 8 or 9 starts from a one-compartment fit (A, k, ka of model 7, or with tlag of model 6):
// a small further term at a faster and at a slower rate than k, and a small negative one at the
// faster rate.
std::vector<ParamArray> ThirdTermStarts(const ParamArray& one_compartment, int two_compartment_model);

// A start of the model with lag (6 or 8) from parameters of the same model without lag (7 or
// 9): lag time 0.
ParamArray WithZeroLag(const ParamArray& without_lag, int lag_model);

}  // namespace felk
