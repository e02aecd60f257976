// The single-precision curves of models 1-9 eight sampling times at a time, in AVX-512
// registers: each lane takes the operations of the closed forms (model_formulas.h) in the same
// order, and the sums over the points still add them one by one in point order, so every value
// is the one models.cc works out point by point, to the last bit.
#pragma once

#include "engine/fit_workspace.h"
#include "engine/models.h"

namespace felk::curve_lanes {

// Whether the lanes run on this processor: where the inline exponentials do.
bool Available();

// The following take models 1-9 only, and only where Available() holds.

// PredictedConc, Residuals and Wss of ws.Params, as PredictLinear() defines them, keeping the
// exponentials in `keep` when it is not null.
void Predict(FitWorkspace& ws, CurveExponentials* keep);

// The Wss alone of parameters p of `model` on the curve and weights of ws.
float Wss(const FitWorkspace& ws, int model, const ParamArray& p);

// ws.Jacobian rows 1..PairCount as BuildJacobian() fills them, from `known` where it belongs to
// ws (it may be null).
void Jacobian(FitWorkspace& ws, const CurveExponentials* known);

}  // namespace felk::curve_lanes
