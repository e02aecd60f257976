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

// The following are instantiated for the models M = 1-9, and run only where Available() holds.

// PredictedConc, Residuals and Wss of ws.Params (ws.ModelNo is M), as PredictLinear() defines
// them, keeping the exponentials in `keep` when it is not null.
template <int M>
void Predict(FitWorkspace& ws, CurveExponentials* keep);

// GuardAndPredictLinear() of model M in one call: the guard, then Predict<M>() unless
// ws.OverflowFlag is set; true when it evaluated.
template <int M>
bool GuardedPredict(FitWorkspace& ws, CurveExponentials* keep);

// The Wss alone of parameters p of model M on the curve and weights of ws.
template <int M>
float Wss(const FitWorkspace& ws, const ParamArray& p);

// ws.Jacobian rows 1..PairCount as BuildJacobian() fills them (ws.ModelNo is M), from `known`
// where it belongs to ws (it may be null).
template <int M>
void Jacobian(FitWorkspace& ws, const CurveExponentials* known);

// Jacobian<M>() and, from the same registers, ws.NormalMatrix as BuildNormalMatrix() sums it
// (ws.ParamCount is M's parameter count).
template <int M>
void NormalEquations(FitWorkspace& ws, const CurveExponentials* known);

}  // namespace felk::curve_lanes
